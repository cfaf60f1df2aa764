#pragma once
// Password fields show one "*" for each typed character.

class QLineEdit;

// Sets the field to password mode with "*" as the mask character.
void maskPassword(QLineEdit* field);
