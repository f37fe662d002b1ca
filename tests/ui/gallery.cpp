/*
 * Takes a picture by running the current test a second time in a child process on a private X
 * server, then checks the PNG that the child leaves. The environment variable in kChildVariable
 * decides the path. Without it, ShootDialog and ShootScene go through ShootFromParent, which
 * removes the old picture, calls RunChild and then CheckPicture. With it, only the call of the
 * matching name goes on to GrabInChild. The processes meet only in the environment, the files and
 * the exit status, so both must build the same path from the same name.
 */
#include "gallery.h"

#if KESTREL_GALLERY
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "../required_tools.h"

// POSIX leaves the declaration of this variable to the program.
extern char **environ;

namespace gallery {
namespace {

constexpr const char *kChildVariable = "KESTREL_GALLERY_CHILD";
// Covers the whole run of the child, the set-up of the test included.
constexpr int kChildSeconds = 120;
constexpr int kServerSeconds = 30;

// The name becomes part of a file path, so a slash or a dot is refused; either could lead out of
// the gallery directory.
bool GoodName(const std::string &name) {
  if (name.empty() || name.size() > 80) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// The picture this process is to take, or null in the process ctest runs.
const char *ChildShot() { return std::getenv(kChildVariable); }

std::string SelfPath() {
  char self[4096];
  // readlink adds no terminator, so one byte is kept free for the one written below.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::string();
  self[n] = '\0';
  return self;
}

// A file that cannot be opened gives an empty string, so a missing log does not hide the failure
// being reported.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits for a child for at most the given seconds; kills it after that.
// Returns its exit status, or -1 when it had to be killed.
int WaitFor(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which lets the loop look at the deadline every
    // 20 ms.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // A child ended by a signal has no exit status and also counts as -1.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise remain as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A private X server: Xvfb chooses a free display itself and writes its
// number to our pipe once it accepts clients.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the server; it gets only the copy made as
    // descriptor 3, the number passed after -displayfd.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "Xvfb";
    char displayfd[] = "-displayfd";
    char three[] = "3";
    char screen[] = "-screen";
    char zero[] = "0";
    char geometry[] = "1280x1024x24";
    char nolisten[] = "-nolisten";
    char tcp[] = "tcp";
    char *argv[] = {program, displayfd, three, screen, zero, geometry, nolisten, tcp, nullptr};
    if (posix_spawnp(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the read. While this process holds a write end open, the death of the
    // server would not show as end of file, and ReadNumber would wait out its whole time.
    close(fds[1]);
    if (pid_ > 0) ReadNumber(fds[0]);
    close(fds[0]);
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (WaitFor(pid_, 10) == -1) kill(pid_, SIGKILL);
  }
  bool Ready() const { return !display_.empty(); }
  const std::string &Display() const { return display_; }

 private:
  // Collects digits up to the newline: "97" and a newline give ":97". A number cut off before the
  // newline is dropped, so display_ stays empty and Ready is false.
  void ReadNumber(int fd) {
    std::string digits;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kServerSeconds);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      // The short timeout returns to the loop condition, so a silent server cannot hold the test
      // beyond kServerSeconds.
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      const ssize_t n = read(fd, &c, 1);
      if (n <= 0) return;  // the server died before it was ready
      if (c == '\n') {
        if (!digits.empty()) display_ = ":" + digits;
        return;
      }
      digits += c;
    }
  }
  pid_t pid_ = -1;
  std::string display_;
};

// Runs this test alone in the test program under the virtual display.
void RunChild(const std::string &name) {
  // Replaces the 4 characters of ".png" by ".log".
  const std::string log = PicturePath(name).substr(0, PicturePath(name).size() - 4) + ".log";
  // Lives until the function returns, so the server outlasts the child and is also stopped when an
  // assertion leaves early.
  VirtualDisplay x;
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  // For example --gtest_filter=GalleryCalls.NetCall, which leaves out the other tests of the
  // program.
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const std::string self = SelfPath();
  ASSERT_FALSE(self.empty());

  // Everything the child needs is prepared before it starts.
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    // rfind with position 0 tests for a prefix. The old entries are left out because a second
    // entry of the same name could win over the one added below.
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind(kChildVariable, 0) == 0 ||
        v.rfind("XAUTHORITY=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("DISPLAY=" + x.Display());
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back(std::string(kChildVariable) + "=" + name);
  std::vector<char *> envp;
  // These pointers lead into the strings of env, so env must not change from here until the spawn.
  for (auto &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string selfArg = self, filterArg = filter;
  char *argv[] = {selfArg.data(), filterArg.data(), nullptr};

  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(log).parent_path(), ec);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the log is opened as descriptor 1, so both outputs share one file position and do
  // not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and does not report through errno.
  ASSERT_EQ(spawned, 0) << std::strerror(spawned);
  const int rc = WaitFor(pid, kChildSeconds);
  ASSERT_EQ(rc, 0) << "the picture " << name << " was not taken; its log " << log << ":\n" << ReadFile(log);
}

void CheckPicture(const std::string &name, const Limits &limits, int width, int height) {
  const std::string path = PicturePath(name);
  QImage image(QString::fromLocal8Bit(path.c_str()));
  ASSERT_FALSE(image.isNull()) << path;
  // A scene passes 0, as its widget has no size known beforehand.
  if (width > 0) {
    EXPECT_EQ(image.width(), width) << path;
    EXPECT_EQ(image.height(), height) << path;
  }
  EXPECT_EQ(PictureFault(image, limits), "") << path;
}

// In the child: shows the widget, lets it lay out and paint, saves the grab.
void GrabInChild(const std::string &name, QWidget *widget, bool *done) {
  ASSERT_NE(widget, nullptr);
  ASSERT_FALSE(*done) << "grab called twice in one scene";
  if (!widget->isVisible()) widget->show();
  widget->raise();
  // The condition is never true, so this runs the event loop for the full time and lets layout and
  // painting finish.
  fw::TestDriver::PumpUntil([] { return false; }, 500);
  const QPixmap pixmap = widget->grab();
  ASSERT_FALSE(pixmap.isNull());
  // The grab is in device pixels: a 300x170 widget at ratio 2 gives 600x340.
  EXPECT_EQ(pixmap.size(), widget->size() * widget->devicePixelRatio());
  const std::string path = PicturePath(name);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  ASSERT_TRUE(pixmap.save(QString::fromLocal8Bit(path.c_str()), "PNG")) << path;
  *done = true;
}

// In ctest's process: clears the old picture, runs the child, checks.
void ShootFromParent(const std::string &name, const Limits &limits, int width, int height) {
  KESTREL_NEEDS_PROGRAMS("Xvfb");
  std::error_code ec;
  // Without this, a child that saved nothing could pass on the picture of an earlier run.
  std::filesystem::remove(PicturePath(name), ec);
  RunChild(name);
  // A failed assertion in RunChild returns only from RunChild, so it has to be asked for here.
  if (::testing::Test::HasFatalFailure()) return;
  CheckPicture(name, limits, width, height);
}

}  // namespace

std::string PictureFault(const QImage &image, const Limits &limits) {
  if (image.isNull()) return "no picture";
  if (image.width() < limits.minWidth || image.height() < limits.minHeight)
    return "too small: " + std::to_string(image.width()) + "x" + std::to_string(image.height());
  // A real picture has text and frames in it, not one flat colour.
  QSet<QRgb> colours;
  // Every third pixel each way is enough: a 300x170 picture needs 100 x 57 = 5700 looks instead of
  // 51000.
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  // The limit itself still fails: with 8, a picture needs at least 9 colours.
  if (colours.size() <= limits.minColours) return "only " + std::to_string(colours.size()) + " colours";
  return std::string();
}

std::string PicturePath(const std::string &name) { return std::string(KESTREL_BINARY_DIR) + "/gallery/" + name + ".png"; }

void ShootScene(const std::string &name, const std::function<void(const Grab &)> &scene, Limits limits) {
  ASSERT_TRUE(GoodName(name)) << name;
  const char *child = ChildShot();
  if (child == nullptr) {
    ShootFromParent(name, limits, 0, 0);
    return;
  }
  // Returns before the scene is built, so the child spends no time on pictures of other names.
  if (name != child) return;
  UiTestApp();
  bool done = false;
  scene([&](QWidget *w) { GrabInChild(name, w, &done); });
  EXPECT_TRUE(done) << "the scene " << name << " never called grab";
}

void ShootDialog(const std::string &name, int resourceId, const std::function<void(fw::Dialog &)> &fill,
                 Limits limits) {
  ASSERT_TRUE(GoodName(name)) << name;
  // Needed in both processes, since the parent builds a dialog too, to learn its size.
  UiTestApp();
  const char *child = ChildShot();
  if (child == nullptr) {
    // The picture must have the size the dialog declares for itself.
    std::unique_ptr<fw::Dialog> probe(fw::MakeDialog(resourceId));
    ASSERT_NE(probe, nullptr) << "no dialog registered under " << resourceId;
    const QSize size = probe->size();
    probe.reset();
    ShootFromParent(name, limits, size.width(), size.height());
    return;
  }
  if (name != child) return;
  bool done = false;
  fw::TestDriver driver;
  driver.OnDialog(resourceId, [&](fw::Dialog &d) {
    if (fill) fill(d);
    GrabInChild(name, &d, &done);
    // Runs even when the grab failed, because its assertions return only from GrabInChild;
    // otherwise the dialog would stay open until the parent kills the child.
    d.EndDialog(fw::IDCANCEL);
  });
  ASSERT_EQ(driver.Open(resourceId), fw::IDCANCEL) << "no dialog registered under " << resourceId;
  EXPECT_TRUE(done);
  EXPECT_TRUE(driver.Unexpected().empty()) << "a dialog opened that the scene did not expect";
}

}  // namespace gallery
#endif
