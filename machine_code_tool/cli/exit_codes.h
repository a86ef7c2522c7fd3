// The exit statuses of the command-line program; its manual page and --help list them.
#pragma once

enum ExitCode {
    kExitSuccess = 0,
    // The result could not be delivered where it was asked for: the output file cannot be
    // written, there is no clipboard, the request does not fit in one QR code, standard output
    // is closed.
    kExitOutputFailed = 1,
    // The command line or the form file is not understood: an unknown command, option or key, a
    // value that the option does not take, a code that is not a machine code.
    kExitUsage = 2,
    // A required value of the request is missing: licensee, reseller, version, features, or the
    // reply address for --send (the window's checks, in its order).
    kExitMissingValue = 3,
    // --send: the relay did not take the request.
    kExitDeliveryFailed = 4,
    // check-relay: the window would disable "Send". set-password: the password is stored, and the
    // check that follows failed (the relay may be down; the password stays stored).
    kExitRelayCheckFailed = 5,
    // set-password, forget-password: the credential store was not changed: it cannot be reached
    // (no Secret Service), it is locked or its prompt was dismissed, no password was given.
    kExitPasswordNotStored = 6,
    // read-request: the input is not a licence request, or a line of it does not fit the
    // composition (a field twice, a line it never writes, a count that is not digits, a control
    // character, bytes that are not UTF-8), it holds two different requests, or the mail that
    // carries it cannot be decoded or has two of a field that a mail has at most once; of many
    // mails, one or more of them, the others read.
    kExitNotARequest = 7,
    // --send and check-relay, in place of 4 and 5 where the kind of failure is known
    // (SessionFailure), with the values of sysexits.h that mail programs exit with.
    kExitMailRefused = 65,       // EX_DATAERR: the relay refused the message
    kExitRelayUnreachable = 69,  // EX_UNAVAILABLE: the relay was not reached, or broke off
    kExitTlsFailed = 74,         // EX_IOERR: no TLS session, or the relay's certificate refused
    kExitRelayTimedOut = 75,     // EX_TEMPFAIL: the session's bound ran out
    kExitLoginRefused = 77,      // EX_NOPERM: the relay refused the login, or offers none
};
