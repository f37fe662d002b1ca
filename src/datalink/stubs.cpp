// Bodies of the data link, gateway and GPS services whose own modules are
// not built yet: they do nothing and return the neutral value. Each goes when
// its module lands.
#include "datalink/payload.h"

void Ftp_SendFile(ApiEvent *) {}
void Ftp_OnReceive(const uint8_t *, int) {}
