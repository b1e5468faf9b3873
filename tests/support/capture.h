// capture.h - catches what the process writes to standard output and
// standard error, so that tests can assert exact trace and diagnostic lines.
#ifndef ZORVEL_TESTS_CAPTURE_H
#define ZORVEL_TESTS_CAPTURE_H

#include <string>
#include <vector>

// While a Capture is running, file descriptors 1 and 2 point at files of the
// test's own; Stop() flushes both streams, restores the descriptors and
// reads the files back.
class Capture {
 public:
  Capture();
  ~Capture();
  void Start();
  void Stop();
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // Standard error cut into lines, without their line ends.
  std::vector<std::string> ErrLines() const;
  std::vector<std::string> OutLines() const;

 private:
  int saved_out_ = -1;
  int saved_err_ = -1;
  std::string out_path_;
  std::string err_path_;
  std::string out_;
  std::string err_;
};

std::vector<std::string> SplitLines(const std::string& text);

#endif  // ZORVEL_TESTS_CAPTURE_H
