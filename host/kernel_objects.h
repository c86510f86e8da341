// The kernel objects the operations-research library of the module uses: a
// process CPU clock, journals, the numbered output streams 17 and 18, locks,
// the solver message extension and file objects for model files.
#pragma once

#include <string>
#include <vector>

#include "host_api.h"

namespace zdl::host {

class Kernel;

// The services record for one kernel; resets that kernel's object state.
const zdl_objects *install_kernel_objects(Kernel *kernel);

// A line written to one of the kernel's output streams, as the module wrote it.
struct StreamLine {
    int stream;
    int kind;
    std::wstring text;
};
// Every stream line of this kernel since keep_stream_lines turned keeping on
// (tests read them). A run keeps none: each line goes to the log, and a long
// solver trace would otherwise be held in memory until the run ends.
void keep_stream_lines(const Kernel *kernel, bool keep);
const std::vector<StreamLine> &stream_lines(const Kernel *kernel);
void clear_stream_lines(const Kernel *kernel);
// Journals and streams of this kernel not yet released.
int live_kernel_objects(const Kernel *kernel);

// printf into a wide string, as the objects format (%S and %ls a wide text,
// %s and %hs a narrow one); false when the format cannot be applied.
bool format_wide(std::wstring &out, const wchar_t *format, va_list args);
// Wide text as UTF-8.
std::string narrow_text(const wchar_t *text, size_t length);

}  // namespace zdl::host
