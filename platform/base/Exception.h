#pragma once

#include <QString>
#include <exception>
#include <string>

// The common base of every failure the suite raises. It carries the message text
// that is shown to the user; what() gives the same text in UTF-8.
class Exception : public std::exception {
public:
  explicit Exception(QString message);
  const QString &Message() const { return FMessage; }
  void SetMessage(const QString &message);
  const char *what() const noexcept override { return FUtf8.c_str(); }

private:
  QString FMessage;
  std::string FUtf8;
};

// The text of any failure: an Exception's own message, otherwise what() read as UTF-8.
QString MessageOf(const std::exception &e);

// Declares an exception class derived from a base, for the one-class-per-module rule.
#define KAVRO_EXCEPTION(Name, Base)                                                      \
  class Name : public Base {                                                             \
  public:                                                                                \
    using Base::Base;                                                                    \
  };
