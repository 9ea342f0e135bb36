/*
 * Checks how the program's arguments become a request to register, to unregister or to run.
 * Arguments are first joined into one line, which is then parsed, so both steps must agree on
 * single blanks between tokens.
 */
#include "service/host/command_line.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(CommandLine_Parse, TokensAfterSlashOrHyphen) {
    struct Case {
        const char* line;
        ServerRequest request;
    };

    // The name must follow its slash or hyphen directly and reach the end of the line, in either
    // letter case: "/x /RegServer" registers, but "/RegServer now" and "/ RegServer" just run.
    const Case cases[] = {
        {"/RegServer", ServerRequest::Register},
        {"-regserver", ServerRequest::Register},
        {"/REGSERVER", ServerRequest::Register},
        {"/UnRegServer", ServerRequest::Unregister},
        {"-unregserver", ServerRequest::Unregister},
        {"/x /RegServer", ServerRequest::Register},
        {"-Embedding -UnregServer", ServerRequest::Unregister},
        {"/RegServerX", ServerRequest::Run},
        {"/RegServer now", ServerRequest::Run},
        {"RegServer", ServerRequest::Run},
        {"/ RegServer", ServerRequest::Run},
        {"", ServerRequest::Run},
        {"/", ServerRequest::Run},
        {"-Embedding", ServerRequest::Run},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.line), c.request) << '"' << c.line << '"';
    }
}

TEST(CommandLine_Join, ArgumentsAfterTheProgramNameWithSingleBlanks) {
    const char* argv[] = {"dormane", "/x", "/RegServer"};
    EXPECT_EQ(JoinArguments(3, argv), "/x /RegServer");
    EXPECT_EQ(ParseCommandLine(JoinArguments(3, argv)), ServerRequest::Register);
    EXPECT_EQ(JoinArguments(1, argv), "");
}

}  // namespace
}  // namespace host
