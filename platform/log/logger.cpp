/*
 * Carries a message from a named Logger to its Log, and from there to each sink in the order
 * added. Log::Write filters by threshold and builds one Record for all sinks while holding the
 * log's mutex, so a slow sink delays other threads that use the same Log.
 */
#include "platform/log/logger.h"

#include <cstdio>

namespace platform::log {

const char* LevelName(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
        case Level::Off:
            break;
    }
    return "off";
}

void StderrSink::Write(const Record& record) {
    std::fprintf(stderr,
                 "%s [%s] %s\n",
                 LevelName(record.level),
                 record.logger.c_str(),
                 record.message.c_str());
}

// A failed open leaves `m_file` null, and Write then drops its records silently.
FileSink::FileSink(const std::string& path) : m_file(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
    if (m_file) {
        std::fclose(m_file);
    }
}

void FileSink::Write(const Record& record) {
    if (!m_file) {
        return;
    }
    std::fprintf(m_file,
                 "%s [%s] %s\n",
                 LevelName(record.level),
                 record.logger.c_str(),
                 record.message.c_str());
    // Hands the line to the system at once, so it is not lost in the buffer if the program
    // crashes.
    std::fflush(m_file);
}

void CaptureSink::Write(const Record& record) {
    std::lock_guard lock(m_mutex);
    m_records.push_back(record);
}

std::vector<Record> CaptureSink::Records() const {
    // Records can be called without the log's lock, hence the sink's own mutex; the copy is made
    // under it.
    std::lock_guard lock(m_mutex);
    return m_records;
}

Log::Log(Level threshold) : m_threshold(threshold) {}

void Log::AddSink(std::shared_ptr<Sink> sink) {
    std::lock_guard lock(m_mutex);
    m_sinks.push_back(std::move(sink));
}

void Log::SetThreshold(Level level) {
    std::lock_guard lock(m_mutex);
    m_threshold = level;
}

bool Log::Enabled(Level level) const {
    std::lock_guard lock(m_mutex);
    // Off is the highest value (4) and would pass every threshold, so it is excluded by name.
    return level >= m_threshold && level != Level::Off;
}

void Log::Write(Level level, std::string_view logger, std::string_view message) {
    std::lock_guard lock(m_mutex);
    // Repeats the test of Enabled instead of calling it, which would lock the non-recursive mutex
    // twice.
    if (level < m_threshold || level == Level::Off) {
        return;
    }
    const Record record{level, std::string(logger), std::string(message)};
    for (const auto& sink : m_sinks) {
        sink->Write(record);
    }
}

void Logger::Write(Level level, std::string_view message) const {
    m_log->Write(level, m_name, message);
}

}  // namespace platform::log
