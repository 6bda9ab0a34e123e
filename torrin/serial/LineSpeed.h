#pragma once
// Setting and reading a serial line's rate in whole baud.

namespace torrin {

// Any rate the part's crystal gives, standard or not (10473 baud included), through the
// kernel's termios2 interface. Kept apart because its header clashes with <termios.h>.
bool SetLineSpeed(int fd, int baudrate);
// The rate the line is set to; 0 when it cannot be read.
int LineSpeed(int fd);

}  // namespace torrin
