#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct Record {
    Level level;
    std::string logger;
    std::string message;
};

// Where records go. Called under the log's lock: a sink must not log itself.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void Write(const Record& record) = 0;
};

class StderrSink final : public Sink {
  public:
    void Write(const Record& record) override;
};

// Appends one line per record to a file; opened once, flushed per record.
class FileSink final : public Sink {
  public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    void Write(const Record& record) override;

    bool IsOpen() const { return m_file != nullptr; }

  private:
    std::FILE* m_file;
};

// Keeps every record, for tests.
class CaptureSink final : public Sink {
  public:
    void Write(const Record& record) override;
    std::vector<Record> Records() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

// The sinks and threshold shared by the named loggers of one program. Thread-safe. Never pass
// a password, passcode, community string or key to a logger.
class Log {
  public:
    explicit Log(Level threshold = Level::Warning);

    void AddSink(std::shared_ptr<Sink> sink);
    void SetThreshold(Level level);
    bool Enabled(Level level) const;
    void Write(Level level, std::string_view logger, std::string_view message);

  private:
    mutable std::mutex m_mutex;
    Level m_threshold;
    std::vector<std::shared_ptr<Sink>> m_sinks;
};

// A component's named handle on a Log. Test Enabled before formatting an expensive message.
class Logger {
  public:
    Logger(Log& log, std::string name) : m_log(&log), m_name(std::move(name)) {}

    bool Enabled(Level level) const { return m_log->Enabled(level); }

    void Debug(std::string_view message) const { Write(Level::Debug, message); }

    void Info(std::string_view message) const { Write(Level::Info, message); }

    void Warning(std::string_view message) const { Write(Level::Warning, message); }

    void Error(std::string_view message) const { Write(Level::Error, message); }

  private:
    void Write(Level level, std::string_view message) const;

    Log* m_log;
    std::string m_name;
};

const char* LevelName(Level level);

}  // namespace platform::log
