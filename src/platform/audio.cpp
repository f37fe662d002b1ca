/*
 * Sends each stream open to the ALSA, virtual card or file backend that the direction's route
 * names, and keeps the reason when it fails. An open copies the route, clears t_why, calls the
 * backend and hands the result to Note, which stores the reason the backend left through
 * AudioBackend_SetWhy. Routes are read at open time, so a new one counts from the next open.
 */
#include "platform/audio.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/audio_backends.h"

namespace {

std::mutex g_routeMutex;
std::string g_inRoute = "alsa:default";
std::string g_outRoute = "alsa:default";

std::string g_inFailure, g_outFailure;
// Per thread, so opens running at once on different threads cannot mix up their reasons, and no
// lock is needed.
thread_local std::string t_why;

// Keeps why an open of one direction failed (or clears it after a good one);
// only a backend that said why has a reason to show.
int Note(bool input, const std::string &route, int rc) {
  std::string text;
  if (rc != AUDIO_OK && !t_why.empty()) text = route + ": " + t_why;
  t_why.clear();
  std::lock_guard<std::mutex> lock(g_routeMutex);
  (input ? g_inFailure : g_outFailure) = text;
  return rc;
}

// Returns a copy, so the mutex is not held while a backend opens a device.
std::string RouteOf(bool input) {
  std::lock_guard<std::mutex> lock(g_routeMutex);
  return input ? g_inRoute : g_outRoute;
}

}  // namespace

void PlatformAudio_SetInputRoute(const std::string &route) {
  std::lock_guard<std::mutex> lock(g_routeMutex);
  g_inRoute = route;
}

void PlatformAudio_SetOutputRoute(const std::string &route) {
  std::lock_guard<std::mutex> lock(g_routeMutex);
  g_outRoute = route;
}

void AudioBackend_SetWhy(const std::string &why) { t_why = why; }

std::string PlatformAudio_LastOpenFailure(bool input) {
  std::lock_guard<std::mutex> lock(g_routeMutex);
  return input ? g_inFailure : g_outFailure;
}

std::string PlatformAudio_InputRoute() { return RouteOf(true); }
std::string PlatformAudio_OutputRoute() { return RouteOf(false); }

int PlatformAudio_OpenOutput(int device, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out) {
  if (!fn || !out) return AUDIO_ERR_INVALPARAM;
  std::string route = RouteOf(false);
  t_why.clear();
  if (route == "sim") return Note(false, route, AudioSim_OpenOutput(fn, ctx, out));
  if (route.rfind("alsa:", 0) == 0) {
    // Device 1 gives "plughw:1" whatever card the route names; with -1, "alsa:default" gives
    // "default". The other two backends never see the number.
    std::string name = device >= 0 ? "plughw:" + std::to_string(device) : route.substr(5);
    return Note(false, "alsa:" + name, AudioAlsa_OpenOutput(name, fn, ctx, out));
  }
  return Note(false, route, AudioFile_OpenOutput(route, fn, ctx, out));
}

int PlatformAudio_OpenInput(int device, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out) {
  if (!fn || !out) return AUDIO_ERR_INVALPARAM;
  std::string route = RouteOf(true);
  t_why.clear();
  if (route == "sim") return Note(true, route, AudioSim_OpenInput(fn, ctx, out));
  if (route.rfind("alsa:", 0) == 0) {
    // Same choice as for output, made from the input route.
    std::string name = device >= 0 ? "plughw:" + std::to_string(device) : route.substr(5);
    return Note(true, "alsa:" + name, AudioAlsa_OpenInput(name, fn, ctx, out));
  }
  return Note(true, route, AudioFile_OpenInput(route, fn, ctx, out));
}

int PlatformAudio_TakeOption(int argc, char **argv, int *i, std::string *error) {
  const char *opt = argv[*i];
  bool in = std::strcmp(opt, "--audio-in") == 0;
  bool out = std::strcmp(opt, "--audio-out") == 0;
  if (!in && !out) return 0;
  // An empty value counts as missing, so route[0] below is a real character.
  if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
    if (error) *error = std::string(opt) + " needs a path (a WAV or raw file, a FIFO, alsa:NAME or sim)";
    return -1;
  }
  ++*i;
  std::string route = argv[*i];
  // A relative file path means where the user typed it, not the station's folder.
  if (route != "sim" && route.rfind("alsa:", 0) != 0 && route[0] != '/') {
    char cwd[4096];
    // With "rx.wav" typed in /tmp the route becomes "/tmp/rx.wav". If the folder cannot be read,
    // the path stays relative.
    if (getcwd(cwd, sizeof cwd)) route = std::string(cwd) + "/" + route;
  }
  if (in) PlatformAudio_SetInputRoute(route);
  else PlatformAudio_SetOutputRoute(route);
  // Asked for by a user, the virtual card keeps time by itself.
  if (route == "sim") AudioSim_SetRealTime(true);
  return 1;
}
