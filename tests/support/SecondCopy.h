#pragma once

#include <QString>
#include <QStringList>

// A body that a test runs in a second copy of its own test program, as a second start of the
// program would run: never a test of its own. It returns the copy's exit code, 0 when all went
// as it expects; SecondCopyFailure says why not.
using TSecondCopyBody = int (*)(const QString &argument);

bool RegisterSecondCopy(const char *name, TSecondCopyBody body);
int SecondCopyFailure(const char *why);

// The arguments that start this test program as the second copy running the named body.
QStringList SecondCopyArguments(const char *name, const QString &argument);

// Runs the body the arguments name, if they name one: its exit code, or -1 when the program was
// not started as a second copy.
int RunSecondCopy(int argc, char **argv);

// Defines a second-copy body under its name; the argument is a const QString &.
#define KAVRO_SECOND_COPY(Name, argument)                                                                              \
  static int Name(const QString &argument);                                                                            \
  static const bool Name##Registered = RegisterSecondCopy(#Name, Name);                                                \
  static int Name(const QString &argument)
