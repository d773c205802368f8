#pragma once

// Marks a function that runs on the audio thread and must never allocate, lock or make a system call.
// With clang's RealtimeSanitizer (-fsanitize=realtime) every call under such a function is checked at
// run time; compilers without the attribute see nothing.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define KSTN_NONBLOCKING [[clang::nonblocking]]
#endif
#endif

#ifndef KSTN_NONBLOCKING
#define KSTN_NONBLOCKING
#endif
