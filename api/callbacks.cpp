#include "api/callbacks.h"

#include <initializer_list>

// C linkage, as the host's printers have: it stands in for them in the same slots.
extern "C" {
static void frc_ignore_message(void* /*context*/, const char* /*format*/, ...) {}
}

namespace frc {

frc_callbacks working_callbacks(const frc_callbacks* host) {
    frc_callbacks copy{};
    if (host != nullptr) copy = *host;
    for (frc_print_function* printer : {&copy.print_error, &copy.print_extra, &copy.print_info}) {
        if (*printer == nullptr) *printer = &frc_ignore_message;
    }
    return copy;
}

}  // namespace frc
