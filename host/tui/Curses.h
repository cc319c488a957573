// ncursesw with its wide-character calls; included by the terminal host's
// sources only, never by a header, as curses names clash with others.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
// Real functions instead of macros such as clear() and erase(), which would
// rewrite member calls of the same names.
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
