// The memory one scan composition works in: the 2048 x 2048 picture and the
// PNG encoder's row and file buffers, about 50 MiB. Fresh memory of that size
// comes from the system as zeroed pages, one fault per page, every
// revolution; a workspace that has composed before is already mapped. A
// composition borrows one for its duration. Workspaces are kept for reuse up
// to the number of compositions the thread pool can run at once; beyond that
// (the pool grew, or something else composes at the same time) a borrowed one
// is freed when returned.
#pragma once

#include "capture/PngEncoder.h"

#include <QImage>

#include <memory>

class ScanWorkspace
{
public:
    // The picture every composition draws into: premultiplied RGBA bytes, the
    // order a PNG stores (the echoes are opaque and the rest transparent, so
    // premultiplied and plain are the same bytes), which Qt's smooth scaling
    // reads without a converted copy.
    static constexpr QImage::Format kPictureFormat = QImage::Format_RGBA8888_Premultiplied;

    QImage picture;
    PngEncoder::Scratch png;

    // A workspace on loan; returned when the lease ends.
    class Lease
    {
    public:
        explicit Lease(std::unique_ptr<ScanWorkspace> workspace) : m_workspace(std::move(workspace)) {}
        ~Lease();
        Lease(Lease&&) = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ScanWorkspace* operator->() const { return m_workspace.get(); }
        ScanWorkspace& operator*() const { return *m_workspace; }

    private:
        std::unique_ptr<ScanWorkspace> m_workspace;
    };

    static Lease borrow();
    // How many workspaces wait for reuse, and how many may.
    static int idleCount();
    static int keptAtMost();
    // Frees the workspaces waiting for reuse.
    static void releaseIdle();
};
