#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/release_activation.h"
#include "platform/log/logger.h"
#include "platform/paths/paths.h"
#include "platform/sync/clock.h"
#include "tests/manager/release_root.h"

namespace manager::testing {

// A process list the test sets; counts its walks.
class FakeProcessList final : public ProcessList {
  public:
    std::vector<std::string> ExecutableTexts() const override {
        ++walks;
        return texts;
    }

    std::vector<std::string> texts;
    mutable int walks = 0;
};

class RecordingReporter final : public ActivationReporter {
  public:
    void ReportError(const std::string& message) override { messages.push_back(message); }

    std::vector<std::string> messages;
};

// An activation over a ReleaseRoot, with its seams in the test's hands: the process list, the
// clock (fake, moved only by the test or by `pump`), the messages, the log and the count of
// association notifications.
struct ActivationHarness {
    explicit ActivationHarness(ReleaseRoot& root)
        : folders(root.Folders()),
          settings(ManagerSettings::DefaultPath()),
          runner(clock, [this] { pump(); }),
          association(
              root.Registry(),
              DesktopAssociation(platform::paths::DataHome()),
              [this] { ++notifications; },
              logger),
          activation({.folders = folders,
                      .settings = settings,
                      .registry = root.Registry(),
                      .processes = processes,
                      .runner = runner,
                      .association = association,
                      .reporter = reporter,
                      .logger = logger}) {
        log.AddSink(capture);
    }

    ReleaseFolders folders;
    ManagerSettings settings;
    platform::sync::FakeClock clock;
    std::function<void()> pump = [] {};
    ProgramRunner runner;
    platform::log::Log log{platform::log::Level::Debug};
    std::shared_ptr<platform::log::CaptureSink> capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger logger{log, "manager"};
    int notifications = 0;
    FileAssociation association;
    FakeProcessList processes;
    RecordingReporter reporter;
    ReleaseActivation activation;
};

}  // namespace manager::testing
