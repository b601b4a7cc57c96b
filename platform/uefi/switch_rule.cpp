// The shell's switch character is "/", as under DOS; a path there begins with a volume name.
#include "platform/platform.h"

bool file_names_may_begin_with_slash(void) {
    return false;
}
