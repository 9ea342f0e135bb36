/*
 * Tests that a Log drops records below its threshold before they reach a sink.
 */
#include "platform/log/logger.h"

#include <gtest/gtest.h>

namespace platform::log {
namespace {

TEST(Logger_Threshold, OnlyRecordsAtOrAboveReachTheSinks) {
    Log log(Level::Info);
    auto capture = std::make_shared<CaptureSink>();
    log.AddSink(capture);
    Logger logger(log, "SendQVX");
    logger.Debug("dropped");
    logger.Info("kept");
    logger.Error("also kept");
    EXPECT_FALSE(logger.Enabled(Level::Debug));
    // With the threshold at Info, Debug is dropped and two records remain, in the order they were
    // logged.
    const auto records = capture->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].logger, "SendQVX");
    EXPECT_EQ(records[0].message, "kept");
    EXPECT_EQ(records[1].level, Level::Error);
}

}  // namespace
}  // namespace platform::log
