#pragma once
// Sound-card levels and recording source. The levels are percentages of the
// controls' ranges; the mixers are those of the cards behind the station's
// input and output audio routes, opened once both directions are open.

void Mixer_Open();
void Mixer_Close();
void Mixer_SetSpeakerLevel(int percent);  // wave-out volume, clamped to 0..100 %
void Mixer_SetInputLevel(int percent);    // microphone, then line-in volume
void Mixer_SelectMic();
void Mixer_SelectLine();
int Mixer_ApplyInputSelect();             // from the configuration; returns its value
void Mixer_SelectInput(int value);        // 1 microphone, 0 line; stored in every case

void Mixer_ResetForTest();  // closed, items back to their first-open values
