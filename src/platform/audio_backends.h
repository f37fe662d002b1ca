#pragma once
// The backends behind PlatformAudio_Open*; one file each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

int AudioSim_OpenOutput(AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int AudioSim_OpenInput(AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);
int AudioFile_OpenOutput(const std::string &path, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int AudioFile_OpenInput(const std::string &path, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);
int AudioAlsa_OpenOutput(const std::string &name, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int AudioAlsa_OpenInput(const std::string &name, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);

// The file streams in audio time (platform/clock.h), on a descriptor opened by
// the file backend: raw or WAV output (its header written; rewritten at the end
// when seekable), input with the bytes read past a WAV header (a FIFO opened
// for reading only, so that the end of its writers is seen; route names it).
void AudioClocked_OpenOutput(int fd, bool wav, bool seekable, AudioDoneFn fn, void *ctx,
                             std::unique_ptr<AudioOutput> *out);
void AudioClocked_OpenInput(int fd, bool fifo, const std::string &route, std::vector<uint8_t> pre, AudioDoneFn fn,
                            void *ctx, std::unique_ptr<AudioInput> *out);
// The 44-byte header of a 48000 Hz 16-bit mono WAV file of dataBytes.
void AudioFile_WavHeader(uint8_t *h, uint32_t dataBytes);

// Why the open being made failed, in words for the operator ("No such file or
// directory"); a backend sets it before it returns an error code.
void AudioBackend_SetWhy(const std::string &why);
