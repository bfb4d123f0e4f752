#pragma once

#include <QtTest>

#include "window/Application.h"

// A Qt test's main() under the viewer's own application object, so that the tests run with
// its style and its exception display, as the program does.
#define VIEWER_TEST_MAIN(TestClass)                   \
    int main(int argc, char** argv) {                 \
        window::TApplication application(argc, argv); \
        TestClass test;                               \
        return QTest::qExec(&test, argc, argv);       \
    }
