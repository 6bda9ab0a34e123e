#pragma once
// Descriptors that a library keeps for a while. A host may start with standard input, output or
// error closed (a daemon, a service wrapper, `prog >&-`); a file we open would then get
// descriptor 0, 1 or 2, and whatever the host prints would be written into it.

// A descriptor at 3 or above, closed on exec, for what `fd` has open; `fd` itself is closed when
// it had to move. -1 with errno when `fd` is -1 or no descriptor at 3 or above is free (EMFILE,
// also when the descriptor limit itself is 3 or less).
int aboveStandardStreams(int fd);
