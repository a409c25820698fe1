// Who may look at the web view. With a password: a client that names it (HTTP Basic, any
// user name), and guesses of it slowed down per client address, more after every wrong one.
// Without a password: only requests whose Host is a name of this machine (a loopback name or
// address, the address the view listens on, or a name the user gave), so that a page of
// elsewhere whose name an attacker points at 127.0.0.1 (DNS rebinding) gets no data.
// Plain values in and out, so that tests need no server.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QStringList>

class TWebAccess {
public:
    enum class TVerdict {
        Allowed,
        WrongHost,     // no password, and the Host names another machine: 421
        NeedsPassword, // no credentials, or wrong ones: 401
        TooSoon,       // a guess before its address may guess again: 429
    };
    struct TDecision {
        TVerdict Verdict = TVerdict::Allowed;
        int RetryAfterSec = 0; // with TooSoon
    };

    // The first guess of an address waits this long after a wrong one, each further one
    // twice as long as the one before, up to kLongestWaitMs; an address that made no wrong
    // guess for kForgetMs starts again.
    static constexpr qint64 kFirstWaitMs = 250;
    static constexpr qint64 kLongestWaitMs = 60'000;
    static constexpr qint64 kForgetMs = 10 * 60'000;
    // Addresses whose wrong guesses are remembered; beyond, the one allowed soonest goes.
    static constexpr int kRemembered = 4096;

    TWebAccess() = default;
    // hostNames: names besides loopback and listening under which the view answers.
    TWebAccess(QByteArray password, QHostAddress listening, QStringList hostNames);

    // The request's Host and Authorization headers, from client, at nowMs (a steady clock).
    TDecision Decide(const QByteArray& host, const QByteArray& authorization,
                     const QHostAddress& client, qint64 nowMs);
    bool HasPassword() const { return !m_password.isEmpty(); }

private:
    struct TGuesses {
        int Wrong = 0;
        qint64 NextMs = 0; // when the address may guess again
    };
    bool IsOwnHost(const QByteArray& host) const;
    bool RightPassword(const QByteArray& authorization) const;
    void RememberWrongGuess(const QByteArray& client, qint64 nowMs);

    QByteArray m_password;
    QHostAddress m_listening;
    QStringList m_hostNames;               // lower case
    QHash<QByteArray, TGuesses> m_guesses; // by client address (an IPv6 client by its /64)
};
