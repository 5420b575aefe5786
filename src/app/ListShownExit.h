#pragma once

class QWidget;

// For start-up measurements: with ZENDREL_EXIT_WHEN_LISTED=<ms> set, the
// first time the list has been filled and is painted on the screen,
// "zendrel: list shown" goes to stderr and the program ends <ms>
// milliseconds later. Otherwise nothing happens.
void ExitIfListShownFirstTime(QWidget* list);
