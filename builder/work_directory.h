// The private work directory of one build: created new in the directory of
// the output overlay, holding "intermediate" and "out", removed with all its
// contents at the end of the run.
#ifndef LMK_BUILDER_WORK_DIRECTORY_H_
#define LMK_BUILDER_WORK_DIRECTORY_H_

#include <string>

namespace lmk {

class WorkDirectory {
 public:
  WorkDirectory() = default;
  ~WorkDirectory() { Remove(); }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  // Creates a new uniquely named directory under `parentPrefix` ("" for the
  // current directory, else a path ending in a separator). On failure
  // `attempted` names the path that could not be created.
  bool Create(const std::string& parentPrefix, std::string* attempted);
  // Removes the directory and everything in it; nothing else. What cannot
  // be removed is reported.
  bool Remove();

  // Prefixes ending in the separator.
  const std::string& intermediate() const { return intermediate_; }
  const std::string& out() const { return out_; }

 private:
  std::string root_;
  std::string intermediate_;
  std::string out_;
};

}  // namespace lmk

#endif  // LMK_BUILDER_WORK_DIRECTORY_H_
