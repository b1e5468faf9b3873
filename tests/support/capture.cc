/*
 * Points descriptors 1 and 2 at temporary files and reads those back later, so output that
 * bypasses stdio and goes straight to a descriptor is caught as well. The texts are filled in by
 * Stop(), so out(), err() and the line accessors have the captured output only after it. The lines
 * are cut afresh on each call.
 */
#include "capture.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "trace_helpers.h"

namespace {

std::string MakeTemp(const char* tag) {
  char name[256];
  snprintf(name, sizeof name, "%s/capture-%s-XXXXXX", TestWorkDir().c_str(),
           tag);
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

int Redirect(int target, const std::string& path) {
  int saved = dup(target);
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  dup2(fd, target);
  close(fd);
  return saved;
}

}  // namespace

Capture::Capture() {}

Capture::~Capture() {
  if (saved_out_ >= 0) Stop();
}

void Capture::Start() {
  out_path_ = MakeTemp("out");
  err_path_ = MakeTemp("err");
  // Text buffered before the capture has to reach the old descriptors first, or it would turn up
  // in the files.
  fflush(stdout);
  fflush(stderr);
  saved_out_ = Redirect(1, out_path_);
  saved_err_ = Redirect(2, err_path_);
}

void Capture::Stop() {
  // A repeated call, or the destructor after Stop(), ends here and the texts already read stay.
  if (saved_out_ < 0) return;
  fflush(stdout);
  fflush(stderr);
  dup2(saved_out_, 1);
  dup2(saved_err_, 2);
  close(saved_out_);
  close(saved_err_);
  saved_out_ = saved_err_ = -1;
  out_ = ReadFile(out_path_);
  err_ = ReadFile(err_path_);
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts: "a\n\nb" gives "a", "", "b", while "a\n" gives
  // just "a".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Capture::ErrLines() const { return SplitLines(err_); }
std::vector<std::string> Capture::OutLines() const { return SplitLines(out_); }
