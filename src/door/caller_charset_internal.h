#pragma once

// Between the probe and the key reader: an ESC just taken from the line while the probe's
// answer is still due. Takes the rest of the answer and drops it, or else keeps all the
// bytes taken, the ESC first, for the keys.
void TakeLateAnswer();
