/*
 * The print object through which the MILP solver and the module's MILP code
 * write into the procedure's log. It owns a host journal; the journal's lines
 * go to host output stream 17 (lines that begin with a log directive such as
 * "%1z") or 18 (plain lines). Solver messages by number are formatted by the
 * host's solver message extension. Texts are wide (the host's characters).
 *
 * Use: h = GetProcLogHandler(); h->printText(h, 0, L"...%d", 0, n); ...;
 * h->freeProcLogHandler(h).
 */
#ifndef ZDL_PROC_LOG_HANDLER_H
#define ZDL_PROC_LOG_HANDLER_H

#include <cstdarg>
#include <cstdint>

#include "host.h"

/* Levels at which the handler formats a text itself and writes it as a "%-3z" directive line. */
#define PLH_LEVEL_DIRECT 100
#define PLH_LEVEL_DIRECT2 101
/* Longest text the handler writes, in characters. */
#define PLH_TEXT_MAX 1024

struct ProcLogHandler;
typedef int32_t (*PLH_msgCallback)(ProcLogHandler *handler, int32_t level, int32_t id, va_list args);
typedef int32_t (*PLH_textCallback)(ProcLogHandler *handler, int32_t level, const wchar_t *format,
                                    int32_t length, va_list args);

struct ProcLogHandler {
    int32_t (*printMsg)(ProcLogHandler *handler, int32_t level, int32_t id, ...);
    int32_t (*printText)(ProcLogHandler *handler, int32_t level, const wchar_t *format, int32_t length, ...);
    int32_t (*copyToLog)(ProcLogHandler *handler, zdl_journal *source);
    zdl_journal *(*getJnl)(ProcLogHandler *handler);
    void (*freeProcLogHandler)(ProcLogHandler *handler);
    uint8_t useMessageExtension; /* numbered messages through the message extension */
    uint8_t mapOutput;           /* copyToLog passes lines through the mapping journal */
    PLH_msgCallback msgCallback;   /* asked first by printMsg; none after creation */
    PLH_textCallback textCallback; /* asked first by printText; none after creation */
    zdl_journal *journal;
    zdl_stream *stream18;
    zdl_stream *stream17;
    zdl_io multiplexIO;
    zdl_extension *msgExtension;
    zdl_msg_handler *msgHandler;
    zdl_lock *lock;
    zdl_journal *bufJnl;
    zdl_journal *mapJnl;
    zdl_io mapIO;
};

/* A handler from the procedure's pool; none when any host object cannot be had. */
ProcLogHandler *GetProcLogHandler();
/* A solver instance's print function for a handler given as its print
 * object: the line, cut to PLH_TEXT_MAX characters, goes out as text. */
int proc_log_print_line(void *object, int level, int number, const char *text, int64_t length);

/* The output functions of the handler's two IO objects. */
int32_t writeLineProcLogIO(zdl_io *io, const wchar_t *text, int64_t length, int32_t kind);
int32_t writeLineMapIO(zdl_io *io, const wchar_t *text, int64_t length, int32_t kind);
int32_t destroyDummy(zdl_io *io);
int32_t flushDummy(zdl_io *io);
int32_t writeDummy(zdl_io *io, const wchar_t *text, int64_t length);

#endif
