// One window per account file: a lock in a folder that only the user may write, keyed by the
// file's path, and a local socket of the same key through which a later start asks the window to
// come forward.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

#include "platform/text.h"

namespace quorvel {

class AccountFileClaim {
  public:
    // `path` names the account file as the program does, in the system's bytes (it need not
    // exist); every path of the same file, through links or from another folder, gives one key.
    explicit AccountFileClaim(const Text& path);
    ~AccountFileClaim();
    AccountFileClaim(const AccountFileClaim&) = delete;
    AccountFileClaim& operator=(const AccountFileClaim&) = delete;

    // Makes this process the file's holder until release(); a lock that a killed process left
    // counts as free. When another live holder has it, asks that holder to come forward and
    // returns false. A claim that cannot be made (no folder of the user's own, no lock can be made
    // there, another user's lock) blocks nothing: returns true, and problem() says why.
    bool claim();
    // Why the last claim() could not be made, for the user; empty when it was made or when
    // another window holds the file.
    const Text& problem() const { return problem_; }
    // From now on, `show` runs on the UI thread whenever a later start asks the holder to come
    // forward.
    void onAskedToShow(std::function<void()> show) { show_ = std::move(show); }
    // Lets the file go: the next start may claim it.
    void release();

    // Where the lock and the socket lie (see windowClaimFolder): $XDG_RUNTIME_DIR when it is the
    // user's alone, else the folder quorvel-<user id> in the system's temporary folder, made for
    // the user alone when missing. Empty when that folder is a link, another user's, or writable
    // by others; `problem` then says why.
    static QString runtimeFolder(Text* problem = nullptr);
    // The lock's path and the socket's, without their endings: the user and a digest of the path.
    // Empty when there is no folder for them.
    const QString& key() const { return key_; }

  private:
    void listen();
    void askHolderToShow() const;

    QString key_;
    Text problem_;
    std::unique_ptr<QLockFile> lock_;  // none without a folder for it
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> show_;
};

}  // namespace quorvel
