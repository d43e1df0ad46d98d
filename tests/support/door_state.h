#pragma once

// Puts every module's state back as the program has it before a call starts, with the
// multitasker the host reports (so that the key wait idles), the local screen as the door
// has it during a call (ResetLocalScreen) and no key waiting. The hooks the layers set
// stay connected.
void ResetDoorState();
