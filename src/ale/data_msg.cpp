/*
 * Supplies the DBM acknowledgement handler, which ignores the header it receives.
 */
#include "ale/data_msg.h"

void DataMsg_AckDbm(int) {}
