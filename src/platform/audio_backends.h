#pragma once
// The backends behind PlatformAudio_Open*; one file each.
#include <memory>
#include <string>

#include "platform/audio.h"

int AudioSim_OpenOutput(AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int AudioSim_OpenInput(AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);
int AudioFile_OpenOutput(const std::string &path, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int AudioFile_OpenInput(const std::string &path, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);
int AudioAlsa_OpenOutput(const std::string &name, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int AudioAlsa_OpenInput(const std::string &name, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);

// Why the open being made failed, in words for the operator ("No such file or
// directory"); a backend sets it before it returns an error code.
void AudioBackend_SetWhy(const std::string &why);
