// The ALE engine at the top of ale/: it connects each layer's upward ports
// to the layer above (the word decoders to linking protection, protection to
// the frame parser, the call interpreter to the link state machine and the
// monitor, the data-message coders to the message queues), so no layer names
// one above it.
#pragma once

// Installs every port; running it again installs the same ones again. It runs
// once when the program loads; the station's wiring runs it again at start.
void AleEngine_Connect();
