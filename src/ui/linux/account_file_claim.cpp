// The claim on the account file: QLockFile for who holds it, in the folder and under the name that
// window_claim_files gives, and QLocalServer for the call to the front.
#include "ui/linux/account_file_claim.h"

#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/window_claim_files.h"

namespace quorvel {

namespace {

// How long a later start waits for the holder to take its call; a holder that is alive takes it
// within milliseconds, one that hangs must not hang the start.
constexpr int kCallMs = 2000;

Text bytesOf(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

AccountFileClaim::AccountFileClaim(const Text& path) {
    const QString folder = runtimeFolder(&problem_);
    if (folder.isEmpty()) {
        return;
    }
    // Named without the toolkit, so that the account commands find the same lock.
    key_ = QFile::decodeName(QByteArray::fromStdString(windowClaimKey(bytesOf(folder), path)));
    lock_ = std::make_unique<QLockFile>(key_ + QStringLiteral(".lock"));
    // A live holder's lock never ages into a stale one: only a dead process's lock is stale.
    lock_->setStaleLockTime(0);
}

AccountFileClaim::~AccountFileClaim() {
    release();
}

QString AccountFileClaim::runtimeFolder(Text* problem) {
    return QFile::decodeName(QByteArray::fromStdString(windowClaimFolder(problem)));
}

bool AccountFileClaim::claim() {
    if (!lock_) {
        return true;  // problem_ says why
    }
    if (lock_->isLocked()) {
        return true;
    }
    problem_.clear();
    if (lock_->tryLock(0)) {
        listen();
        return true;
    }
    const Text lockFile = bytesOf(key_) + ".lock";
    if (lock_->error() != QLockFile::LockFailedError) {
        problem_ = "无法创建锁文件 " + lockFile;  // better two windows than none
        return true;
    }
    // Another user's lock holds no window of this user's: a window of that user's cannot be the
    // one to come forward.
    struct stat info {};
    if (::lstat(lockFile.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
        problem_ = "锁文件 " + lockFile + " 属于其他用户";
        return true;
    }
    askHolderToShow();
    return false;
}

void AccountFileClaim::release() {
    server_.reset();
    if (lock_ && lock_->isLocked()) {
        lock_->unlock();
    }
}

void AccountFileClaim::listen() {
    const QString name = key_ + QStringLiteral(".socket");
    // A socket that a killed holder left is in the way; the lock says that no one serves it.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* caller = server_->nextPendingConnection()) {
            QObject::connect(caller, &QLocalSocket::disconnected, caller,
                             &QLocalSocket::deleteLater);
            caller->disconnectFromServer();
            if (show_) {
                show_();
            }
        }
    });
    server_->listen(name);
}

void AccountFileClaim::askHolderToShow() const {
    QLocalSocket call;
    call.connectToServer(key_ + QStringLiteral(".socket"));
    if (call.waitForConnected(kCallMs)) {
        call.disconnectFromServer();
        if (call.state() != QLocalSocket::UnconnectedState) {
            call.waitForDisconnected(kCallMs);
        }
    }
}

}  // namespace quorvel
