// The one place that connects the layers: every hook and callback a lower
// module calls upwards is installed here, at start-up.
#pragma once

// Installs them all; running it again installs the same ones again. The
// engine runs it first thing at start; tests that exercise the modules
// together run it themselves.
void Wiring_Install();
