// The e-mail gateway: an SMTP server that files mail from local mail clients
// for ALE stations (see smtp.h and mail_route.h) and a POP3 server that lets
// a client log in to an always empty mailbox (pop3.h). Each serves up to four
// clients at once on the listen address (127.0.0.1 when none is configured),
// on the ports of gateways.conf (25 and 110 by default).
#pragma once
#include <cstdint>

void Mail_StartIfEnabled();
void Mail_StartSockets();
void Mail_StopSockets();
bool Mail_IsStarted();
// The ports listened on, 0 while that server is not running.
uint16_t Mail_GetSmtpPort();
uint16_t Mail_GetPop3Port();
