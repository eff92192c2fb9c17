#pragma once

#include <string>
#include <string_view>

namespace brisk {

// Diagnostic lines of the file utilities and the preset library. Nothing
// reads them back. Errors go to standard error, for a host's log, and never
// to standard output, which a host's scan helper uses for its report;
// progress is of no use to a user and goes only to an installed sink. Each
// message is written whole even when several threads log at once.
void log_progress(std::string_view text);
void log_error(std::string_view text);

// text in double quotes, with every backslash and double quote inside it
// preceded by a backslash: how messages show paths.
std::string quoted(std::string_view text);

// Receives the messages instead of the standard streams while installed.
class LogSink {
public:
    virtual void progress(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;

protected:
    ~LogSink() = default;
};

// Installs a sink (null restores the standard streams); returns the previous one.
LogSink* set_log_sink(LogSink* sink);

} // namespace brisk
