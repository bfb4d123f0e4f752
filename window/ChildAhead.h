#pragma once

#include <QString>
#include <QTimer>
#include <memory>

#include "platform/WindowOperations.h"
#include "window/RasterSession.h"

namespace window {

// A converter child started before its raster is chosen: starting a program that links GDAL
// spends most of its time in the dynamic linker, which the Open then no longer waits for. One
// child waits at a time. It is started a moment after the window's start and after each Open
// that took one, by a timer, so that it links neither beside the window's first paint nor
// beside the Open's read (the nested event loops of a read would fire a timer started sooner).
// It waits unsandboxed only until it is told its source. Ending this ends the child waiting,
// with its shared memory.
class ChildAhead {
  public:
    explicit ChildAhead(platform::ProgressBar& progress);
    ChildAhead(const ChildAhead&) = delete;
    ChildAhead& operator=(const ChildAhead&) = delete;

    // Keeps a child of `program` waiting from now on; an empty program ends the one waiting
    // and starts none.
    void KeepWaiting(const QString& program);
    // A session for `source` run by `program`: the child waiting when it runs that program,
    // else a session not yet started.
    std::shared_ptr<RasterSession> SessionFor(const QString& program, const QString& source);
    // Starts another child soon, when none waits: called once an Open is done, so that the
    // child links after the picture rather than beside the Open's own read.
    void Replenish();
    // The child waiting, if any (tests).
    const RasterSession* Waiting() const { return waiting_.get(); }

  private:
    void StartSoon();
    void Start();

    platform::ProgressBar& progress_;
    QString program_;
    std::shared_ptr<RasterSession> waiting_;
    QTimer soon_;
};

}  // namespace window
