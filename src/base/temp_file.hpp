#pragma once
// A file written in the folder of its destination and put in place only once complete, so
// that no name ever holds a partial file. Where the system and the file system allow, it has
// no name at all until placed: a process ended part-way leaves nothing. Elsewhere it is a
// hidden file ".<target>.<pid>.<n>.tmp", removed when the object goes; one left by a process
// that ended part-way is cleared by `remove_stale` once that process is gone.
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/unique_fd.hpp"

namespace zimbrel::base {

class TempFile {
 public:
  // `unnamed` takes an unnamed file where there is one and a hidden file elsewhere; `named`
  // always the hidden file.
  enum class Form { unnamed, named };

  // A file of the folder `folder` (open for the object's life) meant for the name `target`.
  TempFile(int folder, std::string_view target, Form form = Form::unnamed);
  ~TempFile();  // removes what was not placed
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file (mode 0666 less the creation mask), open for writing through `fd()`.
  Status create();
  int fd() const { return fd_.get(); }

  // Gives the text the name `name` only while no entry has it; PathAlreadyExists otherwise.
  Status take(const char* name);
  // Gives the text the name `name`, replacing in one step whatever had it.
  Status replace(const char* name);

  // Removes from `folder` the hidden files meant for one of `targets` whose process has ended.
  // The files of live processes (this one included) stay, and so does every other name.
  static void remove_stale(int folder, std::initializer_list<std::string_view> targets);

 private:
  std::string fresh_name() const;

  int folder_;
  std::string target_;
  Form form_;
  UniqueFd fd_;
  std::string name_;  // the hidden name; empty for an unnamed file, or once placed
};

}  // namespace zimbrel::base
