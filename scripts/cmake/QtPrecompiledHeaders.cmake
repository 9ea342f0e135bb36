# Qt's headers are large and every file of a Qt program includes some of them: each Qt target
# precompiles the common ones once (where files are compiled one by one; see CiBuild).
function(tessaryn_qt_precompile_headers target)
    target_precompile_headers(${target} PRIVATE
        <QtCore/QObject>
        <QtCore/QString>
        <QtCore/QList>
        <QtCore/QTimer>
        <QtGui/QColor>
        <QtWidgets/QApplication>
        <QtWidgets/QWidget>
        <QtWidgets/QDialog>
        <QtWidgets/QMessageBox>)
endfunction()
