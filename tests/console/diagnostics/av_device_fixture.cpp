/*
 * Gives the device tests a working database with five known devices, a presenter over it, and
 * prepared answers to the presenter's questions. Each question is recorded and takes the next
 * answer from the front of its queue; an empty queue fails the test and still returns an answer,
 * so the presenter can finish. The devices go straight into the store, not through the presenter.
 */
#include "tests/console/diagnostics/av_device_fixture.h"

#include "console/diagnostics/av_device_columns.h"
#include "console/diagnostics/av_device_rules.h"
#include "console/shell/system_settings.h"

namespace diagnostics {

// The name must be an existing column's: the lookup's result is dereferenced without a check.
std::size_t Col(const char* name) {
    return static_cast<std::size_t>(*DeviceColumnIndex(QLatin1String(name)));
}

int ScriptedQuestions::AskDuplicate(const QString& caption,
                                    const QString& message,
                                    bool offerApplyAll) {
    EXPECT_EQ(caption, QStringLiteral("Duplicate Record Resolution"));
    asked.push_back(message);
    offeredApplyToAll.push_back(offerApplyAll);
    if (m_duplicates.empty()) {
        ADD_FAILURE() << "unexpected duplicate prompt: " << message.toStdString();
        // Cancel goes back in the same encoded form as a scripted answer, since the caller decodes
        // an int.
        return EncodeDuplicateResult({DuplicateAction::Cancel, false});
    }
    const int answer = m_duplicates.front();
    m_duplicates.pop_front();
    return answer;
}

QString ScriptedQuestions::AskRename(const QString& name) {
    asked.push_back(QStringLiteral("rename ") + name);
    if (m_renames.empty()) {
        ADD_FAILURE() << "unexpected rename dialog for " << name.toStdString();
        return {};
    }
    QString answer = m_renames.front();
    m_renames.pop_front();
    return answer;
}

AvDeviceFixture::AvDeviceFixture()
    : m_store(WorkingDatabase()),
      m_presenter(m_store, m_prompter, m_questions, m_context.directories.DataDir()) {
    m_presenter.SetLoading(false);
    m_sm58 = AddDevice(kMicrophone, 1, QStringLiteral("sm58"), QStringLiteral("Shure"));
    m_beta = AddDevice(kMicrophone, 1, QStringLiteral("Beta 87"), QStringLiteral("Shure"));
    m_mx418 = AddDevice(kMicrophone, 2, QStringLiteral("MX418"), QStringLiteral("Shure"));
    m_quoted = AddDevice(kMicrophone, 2, QStringLiteral("a\"b"), QStringLiteral("Q"));
    m_amp = AddDevice(kAmplifier, 0, QStringLiteral("AmpX"), QStringLiteral("Crown"));
    // AddDevice takes no channel count, so the row is read back, changed and updated with
    // dp_channels as the only column written.
    DeviceRow amp = Stored(m_amp);
    amp[*DeviceColumnIndex(QStringLiteral("dp_channels"))] = 4;
    m_store.Update(m_amp, amp, {*DeviceColumnIndex(QStringLiteral("dp_channels"))});
}

qint64 AvDeviceFixture::AddDevice(int type,
                                  int subtype,
                                  const QString& name,
                                  const QString& manufacturer) {
    DeviceRow row = ClearedDeviceRow();
    row[kColType] = type;
    row[kColSubtype] = subtype;
    row[kColName] = name;
    row[kColManufacturer] = manufacturer;
    std::vector<int> columns;
    // Starting at the read-only column leaves the id out of the insert; the store returns it
    // instead.
    for (int column = kColReadOnly; column < static_cast<int>(row.size()); ++column) {
        columns.push_back(column);
    }
    return m_store.Insert(row, columns);
}

// Keeps the order in which the messages were shown and leaves out prompts of other kinds.
std::vector<QString> AvDeviceFixture::Messages() const {
    std::vector<QString> texts;
    for (const auto& shown : m_prompter.Prompts()) {
        if (shown.kind == QLatin1String("MessageForm")) {
            texts.push_back(shown.text);
        }
    }
    return texts;
}

}  // namespace diagnostics
