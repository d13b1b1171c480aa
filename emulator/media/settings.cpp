#include "media/settings.h"

SettingsRecord Settings;
