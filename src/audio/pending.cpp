/*
 * These bodies are empty, so calling them changes nothing.
 */
#include "audio/pending.h"

void Recorder_Write(const int16_t *, int) {}
void Mixer_Open() {}
void Mixer_Close() {}
void Mixer_SetSpeakerLevel(int) {}
void MonitorRecording_Configure() {}
void VoiceId_SetDue() {}
