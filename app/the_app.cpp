#include "app/dashmere_app.h"

// The one application object, built during static initialisation.
CDashmereApp theApp;
