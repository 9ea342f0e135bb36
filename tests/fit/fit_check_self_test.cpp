// The fit check itself, on small windows whose faults are known: it finds each kind of cut,
// overlap and control pushed out of sight, and nothing where everything has its room.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/painted_texts.h"
#include "tests/support/fit_check.h"

namespace {

// Gives a plain child at `place` in the parent's coordinates. The parent owns it, so callers may
// drop the pointer. It gets no object name, which is why the expected problems can call it just
// "QWidget".
QWidget* Panel(QWidget& parent, const QRect& place) {
    auto* panel = new QWidget(&parent);
    panel->setGeometry(place);
    return panel;
}

// A slider carries no text of its own, so cases that use it test where a control lies rather than
// whether its words fit. The parent owns it.
void Slider(QWidget& parent, const QRect& place) {
    (new QSlider(Qt::Horizontal, &parent))->setGeometry(place);
}

// Tabs of 300 by 150 whose first page is shown; returns the second, not shown first.
QWidget* SecondTab(QWidget& window) {
    // The first page added to a QTabWidget becomes the current one, so "Second" stays hidden when
    // the window is shown. Whatever a case puts on the returned page is found only if the check
    // also looks at pages that are not in front.
    auto* tabs = new QTabWidget(&window);
    tabs->setGeometry(0, 0, 300, 150);
    tabs->addTab(new QWidget, QStringLiteral("First"));
    // Made without a parent because `addTab` takes the page over.
    auto* second = new QWidget;
    tabs->addTab(second, QStringLiteral("Second"));
    return second;
}

// A scroll area of 150 by 100 over contents of 400 by 300.
QWidget* Scrolled(QWidget& window) {
    auto* area = new QScrollArea(&window);
    area->setGeometry(10, 10, 150, 100);
    auto* contents = new QWidget;
    // The name is part of what one case expects: its finding must read "QWidget#contents".
    contents->setObjectName(QStringLiteral("contents"));
    // The area is not set to resize its widget, so the contents keep 400 by 300 and are scrolled
    // instead of being squeezed to the view.
    contents->resize(400, 300);
    area->setWidget(contents);
    return contents;
}

// A scroll area of 148 by 100 at 12, 12, with neither bars nor frame, over contents of 400 by
// 300 that hold a label cut at the area's right edge; `beside` stands at the window's 160 + `gap`.
void CutBeside(QWidget& window, QWidget& beside, int gap) {
    // The area ends at 12 + 148 = 160, so `gap` is the clear space between its right edge and
    // `beside`. The label runs from 12 + 100 = 112 to 232 in the window, so only its first 48 px
    // show. It covers heights 24 to 40 and `beside` covers 8 to 32, so the two stand side by side.
    auto* area = new QScrollArea(&window);
    area->setGeometry(12, 12, 148, 100);
    // A frame would inset the view, and the cut would no longer fall at 160.
    area->setFrameShape(QFrame::NoFrame);
    // Contents of 400 by 300 would otherwise bring up both bars, and the vertical one would stand
    // between the cut text and `beside`.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contents = new QWidget;
    contents->resize(400, 300);
    (new QLabel(QStringLiteral("Release time"), contents))->setGeometry(100, 12, 120, 16);
    area->setWidget(contents);
    beside.setGeometry(160 + gap, 8, 60, 24);
}

// A panel at least 300 high over a row of an OK button, laid out on `parent`.
void PanelOverOk(QWidget& parent) {
    auto* layout = new QVBoxLayout(&parent);
    auto* panel = new QWidget(&parent);
    // This alone makes the layout's least height more than 300, above both the 180 of
    // `ScrolledLayout` and the 200 of the test window. The OK row therefore ends up past the
    // visible end or squeezed, depending on what holds the layout.
    panel->setMinimumHeight(300);
    layout->addWidget(panel);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new QPushButton(QStringLiteral("OK"), &parent));
    layout->addLayout(row);
}

// A scroll area of 300 by 180 whose contents are laid out by `build`.
QScrollArea* ScrolledLayout(QWidget& window, const std::function<void(QWidget&)>& build) {
    auto* area = new QScrollArea(&window);
    area->setGeometry(10, 10, 300, 180);
    // The contents follow the view's size but not below their layout's least, so a layout that
    // needs more than 180 in height scrolls rather than shrinks.
    area->setWidgetResizable(true);
    auto* contents = new QWidget;
    // The layout has to be in place before the area takes the contents, so that the area can size
    // them by it.
    build(*contents);
    area->setWidget(contents);
    return area;
}

// A control of ours on 300 by 100 that paints the texts it is given, in its own font.
class SelfPaintingPanel : public QWidget, public controls::PaintsTexts {
  public:
    // Takes the texts by value and moves them into the member, then gives each one the panel's
    // font, since `PaintedAcross` and `PaintedUpwards` leave the font empty. The text rooms are in
    // the panel's own coordinates, within its 300 by 100.
    SelfPaintingPanel(QWidget& parent, std::vector<controls::PaintedText> texts)
        : QWidget(&parent), m_texts(std::move(texts)) {
        setGeometry(10, 10, 300, 100);
        for (controls::PaintedText& text : m_texts) {
            text.font = font();
        }
    }

    // Hands out the same list that `paintEvent` draws from, so the texts it reports and the texts
    // on screen cannot differ.
    std::vector<controls::PaintedText> PaintedTexts() const override { return m_texts; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const controls::PaintedText& text : m_texts) {
            controls::PaintText(painter, text);
        }
    }

  private:
    std::vector<controls::PaintedText> m_texts;
};

// A control of ours that paints a picture of 100 by 40 at its top left, on a 160 by 60 face.
class PictureFace : public QWidget {
  public:
    // The face is larger than its picture on purpose: a child can lie well inside the widget and
    // still be off the picture, to the right of 100 or below 40.
    explicit PictureFace(QWidget& parent) : QWidget(&parent) { setGeometry(12, 12, 160, 60); }

  protected:
    // Scaled with the face, as the face is with a larger font.
    void paintEvent(QPaintEvent*) override {
        // At 160 by 60 this fills 100 by 40; at 200 by 75, a quarter larger, it fills 125 by 50.
        // Multiplying before dividing matters, because 100 / 160 in whole numbers is 0.
        QPainter(this).fillRect(0, 0, width() * 100 / 160, height() * 40 / 60, Qt::darkGray);
    }
};

// The room is in the painting panel's coordinates. The empty font is filled in by
// `SelfPaintingPanel`, and the last value, false, makes the text run across.
controls::PaintedText PaintedAcross(const char* text, const QRect& room) {
    return {QString::fromLatin1(text), room, {}, Qt::AlignLeft | Qt::AlignVCenter, false};
}

// Differs from `PaintedAcross` only in the last value. The text's length runs along the room's
// height here, so its rooms are narrow and tall, such as 20 by 100.
controls::PaintedText PaintedUpwards(const char* text, const QRect& room) {
    return {QString::fromLatin1(text), room, {}, Qt::AlignLeft | Qt::AlignVCenter, true};
}

// One row of the table. A null `problem` demands no finding at all; any other demands exactly one,
// so a build must not bring in a second fault by accident.
struct Case {
    const char* name;
    // Fills an empty window of 320 by 200 that has not been shown yet. What it creates must be
    // given to the window or its children, which delete it with the window.
    std::function<void(QWidget& window)> build;
    // The start of the one finding's problem, its pixels those of the forms (places and sizes
    // in multiples of 4 scale exactly to a font a quarter larger); none when it all fits.
    const char* problem;
};

// Scales every "N px" in an expected problem by the form's ratio and leaves other words and
// numbers alone. At 1.25, "32 px past the right, 52 px below the bottom" becomes "40 px past the
// right, 65 px below the bottom", while "cut: needs" stays as it is.
QString AtRatio(const char* problem, double ratio) {
    QString text = QString::fromLatin1(problem);
    const QRegularExpression pixels(QStringLiteral("(\\d+) px"));
    QRegularExpressionMatch match;
    // The search resumes at `from`, and the loop ends when no further amount is found.
    for (qsizetype from = 0; (match = pixels.match(text, from)).hasMatch();) {
        const QString scaled =
            QString::number(std::lround(match.captured(1).toInt() * ratio)) + QStringLiteral(" px");
        text.replace(match.capturedStart(), match.capturedLength(), scaled);
        // Steps past the new text, whose length may differ from the old ("80 px" becomes "100
        // px"). Searching from the same start again would match the scaled number and scale it
        // without end.
        from = match.capturedStart() + scaled.size();
    }
    return text;
}

TEST(FitCheckSelf, FindsEachKindOfCutOverlapAndPushedOutControl) {
    const Case cases[] = {
        {"fitting label",
         [](QWidget& w) { (new QLabel(QStringLiteral("Gain"), &w))->setGeometry(10, 10, 80, 16); },
         nullptr},
        {"narrow label",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Clear Matrix"), &w))->setGeometry(10, 10, 30, 16);
         },
         "cut: needs"},
        {"narrow button",
         [](QWidget& w) {
             (new QPushButton(QStringLiteral("Dovrance Console"), &w))->setGeometry(10, 10, 40, 24);
         },
         "cut: needs"},
        {"narrow check box",
         [](QWidget& w) {
             (new QCheckBox(QStringLiteral("Enable Compressor"), &w))->setGeometry(10, 10, 50, 18);
         },
         "cut: needs"},
        {"narrow group box title",
         [](QWidget& w) {
             (new QGroupBox(QStringLiteral("Compression"), &w))->setGeometry(10, 10, 30, 80);
         },
         "cut: needs"},
        {"combo box item wider than the box",
         [](QWidget& w) {
             // The first item, "1", is the current one and fits, so the finding has to come from
             // an item that is not showing.
             auto* combo = new QComboBox(&w);
             combo->addItems({QStringLiteral("1"), QStringLiteral("A much longer unit name")});
             combo->setGeometry(10, 10, 60, 22);
         },
         "cut: needs"},
        {"label beyond its panel",
         [](QWidget& w) {
             // The label's own 80 px are not the trouble here: it starts at 30 in a panel 60 wide,
             // so the panel's edge hides its last 50 px.
             auto* panel = new QWidget(&w);
             panel->setGeometry(10, 10, 60, 40);
             (new QLabel(QStringLiteral("Threshold"), panel))->setGeometry(30, 10, 80, 16);
         },
         "cut by the edge"},
        {"two labels over each other",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Input"), &w))->setGeometry(10, 10, 60, 16);
             (new QLabel(QStringLiteral("Output"), &w))->setGeometry(20, 12, 60, 16);
         },
         "overlaps"},
        {"label under a button",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Attack"), &w))->setGeometry(10, 10, 60, 16);
             (new QPushButton(QStringLiteral("Ok"), &w))->setGeometry(20, 5, 60, 24);
         },
         "overlaps"},
        {"cut text on a tab not shown first",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Release time"), SecondTab(w)))->setGeometry(5, 5, 20, 16);
         },
         "cut: needs"},
        {"slider past the window's right edge",
         [](QWidget& w) { Slider(w, QRect(280, 12, 80, 20)); },
         "pushed out of QWidget: 40 px past the right"},
        {"spin box below the bottom of its group box",
         [](QWidget& w) {
             // The spin box ends at 48 + 24 = 72 in a box 60 high, hence 12 px. The title is
             // expected in the finding as the box's name.
             auto* box = new QGroupBox(QStringLiteral("Gate"), &w);
             box->setGeometry(12, 12, 152, 60);
             (new QSpinBox(box))->setGeometry(12, 48, 80, 24);
         },
         "pushed out of QGroupBox \"Gate\": 12 px below the bottom"},
        {"slider wholly outside its panel",
         [](QWidget& w) { Slider(*Panel(w, QRect(10, 10, 100, 50)), QRect(10, 70, 80, 20)); },
         "wholly outside QWidget"},
        {"slider a scroll area reaches",
         [](QWidget& w) {
             // The slider ends at 380 by 270, inside contents of 400 by 300. It is out of view at
             // first, but scrolling brings it in, so nothing may be reported.
             QWidget* contents = Scrolled(w);
             Slider(*contents, QRect(300, 250, 80, 20));
         },
         nullptr},
        {"slider beyond a scroll area's contents",
         [](QWidget& w) {
             // Here the slider ends at 380 + 80 = 460, 60 px past contents of 400, where no
             // scrolling reaches.
             QWidget* contents = Scrolled(w);
             Slider(*contents, QRect(380, 10, 80, 20));
         },
         "pushed out of QWidget#contents: 60 px past the right"},
        {"page larger than its tab, not shown first",
         [](QWidget& w) {
             // The slider starts at 170, below the whole 150 of the tabs. The page is too tall as
             // well, but only the control it hides may be reported.
             QWidget* page = Panel(*SecondTab(w), QRect(0, 0, 280, 200));
             Slider(*page, QRect(10, 170, 100, 20));
         },
         "wholly outside"},
        {"group box pushed out with its controls, reported once",
         [](QWidget& w) {
             // The box ends at 200 + 152 = 352 and 152 + 100 = 252 in a window of 320 by 200,
             // hence 32 and 52 px. The second slider lies below the window too, from 212, yet the
             // single finding must be the box's.
             auto* box = new QGroupBox(QStringLiteral("Gate"), &w);
             box->setGeometry(200, 152, 152, 100);
             Slider(*box, QRect(10, 20, 100, 20));
             Slider(*box, QRect(10, 60, 100, 20));
         },
         "pushed out of QWidget: 32 px past the right, 52 px below the bottom"},
        {"painted texts across and upwards, each in its room",
         [](QWidget& w) {
             // The upward text's room ends at 20 and the other starts at 30, so they do not meet.
             new SelfPaintingPanel(w,
                                   {PaintedAcross("Output level", QRect(30, 0, 150, 20)),
                                    PaintedUpwards("Input level", {0, 0, 20, 100})});
         },
         nullptr},
        {"painted text wider than its room",
         [](QWidget& w) {
             new SelfPaintingPanel(w, {PaintedAcross("Output level", QRect(30, 0, 20, 20))});
         },
         "cut: needs"},
        {"upward painted text longer than its room",
         [](QWidget& w) {
             new SelfPaintingPanel(w, {PaintedUpwards("Input level", QRect(0, 0, 20, 30))});
         },
         "cut: needs"},
        {"painted texts over each other",
         [](QWidget& w) {
             // The two rooms cross between 20 and 40 across and 70 and 90 down, though each text
             // has enough length in its own room.
             new SelfPaintingPanel(w,
                                   {PaintedAcross("-40.0", QRect(10, 70, 60, 20)),
                                    PaintedUpwards("Output level", {20, 0, 20, 100})});
         },
         "overlaps"},
        {"painted text under a control of its own",
         [](QWidget& w) {
             // The slider is a child of the panel and covers the same heights as the text, 40 to
             // 60.
             auto* panel =
                 new SelfPaintingPanel(w, {PaintedAcross("Threshold", QRect(0, 40, 150, 20))});
             Slider(*panel, QRect(10, 40, 100, 20));
         },
         "overlaps QSlider"},
        {"pins on their picture",
         [](QWidget& w) {
             // Both pins end within the picture's 100 by 40: the radio button at 24 by 24, the
             // number at 84 by 24.
             auto* face = new PictureFace(w);
             (new QRadioButton(face))->setGeometry(8, 8, 16, 16);
             (new QLabel(QStringLiteral("12"), face))->setGeometry(60, 8, 24, 16);
         },
         nullptr},
        {"pin beyond its picture",
         [](QWidget& w) {
             // The second pin ends at 92 + 16 = 108, 8 px past the picture though still well
             // inside the face's 160. The first pin is on the picture and must stay unreported.
             auto* face = new PictureFace(w);
             (new QRadioButton(face))->setGeometry(8, 8, 16, 16);
             (new QRadioButton(face))->setGeometry(92, 8, 16, 16);
         },
         "off the picture of PictureFace: 8 px past the right"},
        {"number under its picture",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("25"), new PictureFace(w)))->setGeometry(8, 32, 24, 16);
         },
         "off the picture of PictureFace: 8 px below the bottom"},
        {"field in line with its caption",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Unit"), &w))->setGeometry(12, 16, 60, 16);
             (new QComboBox(&w))->setGeometry(80, 12, 100, 24);
         },
         nullptr},
        {"field a row below its caption",
         [](QWidget& w) {
             (new QCheckBox(QStringLiteral("Mic 1"), &w))->setGeometry(12, 12, 60, 20);
             (new QComboBox(&w))->setGeometry(80, 24, 100, 24);
         },
         "not in line with QCheckBox"},
        {"table cell whose time wraps",
         [](QWidget& w) {
             // The time is too long for a column of 60 and wraps, while the row keeps its default
             // height, so the lower lines are lost. The other cell fits and adds no finding.
             auto* table = new QTableWidget(1, 2, &w);
             table->setGeometry(12, 12, 280, 120);
             table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("16 Dec 2026 06:04:45 UTC")));
             table->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Link lost")));
             table->setColumnWidth(0, 60);
         },
         "cut: needs"},
        {"dialog's OK scrolling with its contents",
         [](QWidget& w) { ScrolledLayout(w, PanelOverOk); },
         "scrolls with the contents"},
        {"OK placed beside a panel as tall as the form, both scrolling",
         [](QWidget& w) {
             // The panel reaches down to 198 and OK starts at 170, so no line across the form
             // parts the button from the panel. In the next case the panel ends at 160 and OK
             // starts at 168, which leaves such a line.
             Panel(w, QRect(8, 8, 200, 190));
             (new QPushButton(QStringLiteral("OK"), &w))->setGeometry(230, 170, 75, 25);
             // The form is shown at its full size and its events are handled first, so that
             // `FitRoom` works on a form already on screen.
             w.show();
             QApplication::processEvents();
             const double ratio = controls::FormScaling::Ratio(w);
             // Offers the form's full width but only 120 of its 200 in height, both scaled to the
             // font, so that it has to scroll up and down.
             controls::FormScaling::FitRoom(w,
                                            QSize(controls::FormScaling::Scaled(320, ratio),
                                                  controls::FormScaling::Scaled(120, ratio)));
         },
         "scrolls with the contents"},
        {"OK kept below scrolled contents, out of sight",
         [](QWidget& w) {
             Panel(w, QRect(8, 8, 200, 152));
             auto* ok = new QPushButton(QStringLiteral("OK"), &w);
             ok->setGeometry(232, 168, 76, 24);
             w.show();
             QApplication::processEvents();
             const double ratio = controls::FormScaling::Ratio(w);
             controls::FormScaling::FitRoom(w,
                                            QSize(controls::FormScaling::Scaled(320, ratio),
                                                  controls::FormScaling::Scaled(120, ratio)));
             // Placed higher on the surface its foot shows the lowest strip of.
             ok->move(ok->x(), ok->y() - controls::FormScaling::Scaled(60, ratio));
         },
         "below the contents, "},
        {"text a scrolling area cuts beside a button",
         [](QWidget& w) { CutBeside(w, *new QPushButton(QStringLiteral("Apply"), &w), 0); },
         "cut by the edge of its scrolling area beside QPushButton"},
        {"text a scrolling area cuts clear of a button",
         [](QWidget& w) { CutBeside(w, *new QPushButton(QStringLiteral("Apply"), &w), 4); },
         nullptr},
        {"text a scrolled row cuts beside its arrow",
         [](QWidget& w) {
             // Stands exactly where the plain button does in the case that must be reported, at a
             // gap of 0. Only the arrow makes the difference: cut text beside it is how a scrolled
             // row looks.
             auto* arrow = new QToolButton(&w);
             arrow->setArrowType(Qt::RightArrow);
             CutBeside(w, *arrow, 0);
         },
         nullptr},
        {"scrolled contents held below their layout's least, OK past their end",
         [](QWidget& w) {
             ScrolledLayout(w, [](QWidget& contents) {
                 // Stops the area from growing the contents to the 300 their layout needs, so the
                 // layout is squeezed into 200 instead of being scrolled.
                 contents.setMaximumHeight(200);
                 auto* layout = new QVBoxLayout(&contents);
                 auto* panel = new QWidget(&contents);
                 panel->setMinimumHeight(300);
                 layout->addWidget(panel);
             });
         },
         "squeezed: its layout needs"},
        {"window held below its layout's least",
         [](QWidget& w) {
             PanelOverOk(w);
             // A fixed size overrides the least size the layout would otherwise impose on the
             // window when shown, which would make it tall enough and leave nothing to find.
             w.setFixedSize(320, 200);
         },
         "squeezed: its layout needs"},
        {"panel larger than the window, its controls inside",
         [](QWidget& w) { Slider(*Panel(w, QRect(0, 0, 600, 400)), QRect(10, 10, 100, 20)); },
         nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets a window of its own, and leaving the loop body destroys it with
        // everything the build put in it.
        QWidget window;
        // The expected pixels are counted from this size: a slider at 280 that is 80 wide passes
        // 320 by 40.
        window.resize(320, 200);
        c.build(window);
        // Has no effect for the builds that already showed the window themselves.
        window.show();
        // A new check for each case keeps the findings of one from being counted in the next.
        test::FitCheck fit;
        fit.Check(window, QString::fromLatin1(c.name));
        if (!c.problem) {
            EXPECT_TRUE(fit.Findings().empty()) << c.name << "\n" << fit.Report();
            continue;
        }
        // Has to stop the test rather than just note the failure, because the next statement reads
        // the first finding. The cases after a failing one are then not run.
        ASSERT_EQ(fit.Findings().size(), 1U) << c.name << "\n" << fit.Report();
        // Only the start is compared, so an expectation can end before amounts that depend on the
        // font, as "cut: needs" does.
        EXPECT_TRUE(fit.Findings()[0].problem.startsWith(
            AtRatio(c.problem, controls::FormScaling::Ratio(window))))
            << c.name << "\n"
            << fit.Report();
    }
}

}  // namespace
