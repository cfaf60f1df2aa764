#pragma once
// The short sound of the new-order alert.

// Plays a short two-tone chime (a WAV written once into a temporary file) through Qt Multimedia;
// returns at once.
void playNewOrderSound();
