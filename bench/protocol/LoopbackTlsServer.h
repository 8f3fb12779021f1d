/*
 * Runs the server end of one TLS connection on a thread of its own, which the constructor starts
 * and the destructor stops and joins. After the handshake that thread takes one of two paths for
 * good: with an empty answer it sleeps until send() fills a one-batch slot, and otherwise it reads
 * frames and replies to them. The caller and the thread share the slot, two counters and the stop
 * flag under one mutex and one condition variable. A flood is measured by calling send() and then
 * waitUntilSent(), which compares the two counters.
 */
#pragma once

// A minimal TLS peer on 127.0.0.1 for the benchmarks: accepts one client
// and writes whole batches to it on request, or (answering) replies to every
// frame it reads with `answer` under the frame's invoke id. Self-signed EC
// certificate made at start.

#include "platform/TcpSocket.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class LoopbackTlsServer
{
public:
    // A non-empty answer selects the replying mode, in which nothing takes the batches given to
    // send().
    explicit LoopbackTlsServer(std::string answer = std::string())
        : m_answer(std::move(answer))
    {
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        // The field counts from zero, so 2 means an X.509 version 3 certificate.
        X509_set_version(m_certificate, 2);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_set_pubkey(m_certificate, m_key);
        // This points into the certificate itself, so the entry added below changes its subject
        // directly. The same name then serves as issuer, which makes it self-signed.
        X509_NAME* name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quorvan"), -1, -1,
                                   0);
        X509_set_issuer_name(m_certificate, name);
        // Signed last, because the signature covers the fields set above.
        X509_sign(m_certificate, m_key, EVP_sha256());
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_certificate);
        SSL_CTX_use_PrivateKey(m_context, m_key);
        // Listening starts before the thread does, so port() and address() are usable as soon as
        // the constructor returns, and run() can read m_listening without the lock.
        m_listening = m_listener.listen("127.0.0.1", 0);
        m_thread = std::thread([this] { run(); });
    }

    // The join comes before the frees because run() uses the context. The thread looks at m_stop
    // between batches, not during one, so the join waits for a write under way.
    ~LoopbackTlsServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(m_listener.port()); }
    int port() const { return m_listener.port(); }

    // Queues a batch; the server thread writes it to the client, times times
    // over (holding one copy only).
    void send(const std::string& batch, int times = 1)
    {
        // There is a single slot: call again only once the thread has taken the previous batch,
        // for instance after waitUntilSent(). A batch sent before the handshake is done stays in
        // the slot until then.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batch = batch;
        m_times = times;
        m_hasBatch = true;
        ++m_batchesQueued;
        m_changed.notify_all();
    }

    // Waits until every batch queued has been written and freed; false after
    // the time-out.
    bool waitUntilSent(std::chrono::seconds timeout = std::chrono::seconds(120))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Counters are compared because m_hasBatch already turns false when the thread takes a
        // batch, before any of it is written.
        return m_changed.wait_for(lock, timeout, [&] { return m_batchesSent >= m_batchesQueued; });
    }

private:
    void run()
    {
        if (!m_listening)
            return;
        platform::TcpSocket client = m_listener.accept(10000, nullptr);
        if (!client.isOpen())
            return;
        SSL* ssl = SSL_new(m_context);
        SSL_set_fd(ssl, client.descriptor());
        // SSL_accept is repeated until the handshake is complete. WANT_READ and WANT_WRITE only
        // say which direction to wait for; another error ends the thread.
        for (;;) {
            const int rc = SSL_accept(ssl);
            if (rc == 1)
                break;
            const int error = SSL_get_error(ssl, rc);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                SSL_free(ssl);
                return;
            }
            client.wait(error == SSL_ERROR_WANT_READ, error == SSL_ERROR_WANT_WRITE, 10000, nullptr);
        }
        if (!m_answer.empty()) {
            answerFrames(client, ssl);
            SSL_free(ssl);
            return;
        }
        for (;;) {
            std::string batch;
            int times = 1;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_hasBatch; });
                if (m_stop)
                    break;
                // Swapping takes the bytes without a copy and leaves the slot empty, so a large
                // batch exists once on this side.
                batch.swap(m_batch);
                times = m_times;
                m_hasBatch = false;
            }
            size_t written = 0;
            const size_t total = batch.size() * static_cast<size_t>(times);
            while (written < total) {
                size_t done = 0;
                // Position within the current copy. A batch of 100 bytes sent 3 times gives a
                // total of 300, and at 200 written the offset is 0 again, the start of the third
                // copy. After WANT_WRITE nothing has advanced, so the retry passes the same bytes,
                // as OpenSSL requires.
                const size_t offset = written % batch.size();
                const int rc = SSL_write_ex(ssl, batch.data() + offset, batch.size() - offset, &done);
                if (rc == 1) {
                    written += done;
                    continue;
                }
                const int error = SSL_get_error(ssl, rc);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                    break;
                client.wait(error == SSL_ERROR_WANT_READ, error == SSL_ERROR_WANT_WRITE, 10000, nullptr);
            }
            // clear() could keep the capacity; the swap gives it up. It comes before the count, so
            // memory read after waitUntilSent() no longer includes this batch.
            std::string().swap(batch);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_batchesSent;
            }
            // Callers of waitUntilSent() and the server thread wait on the same condition
            // variable, hence notify_all.
            m_changed.notify_all();
        }
        SSL_free(ssl);
    }

    // Returns false on an error other than a wait for the socket, upon which answerFrames gives up
    // the connection.
    bool writeAll(platform::TcpSocket& client, SSL* ssl, const std::string& bytes)
    {
        size_t written = 0;
        while (written < bytes.size()) {
            size_t done = 0;
            const int rc = SSL_write_ex(ssl, bytes.data() + written, bytes.size() - written, &done);
            if (rc == 1) {
                written += done;
                continue;
            }
            const int error = SSL_get_error(ssl, rc);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return false;
            client.wait(error == SSL_ERROR_WANT_READ, error == SSL_ERROR_WANT_WRITE, 10000, nullptr);
        }
        return true;
    }

    void answerFrames(platform::TcpSocket& client, SSL* ssl)
    {
        std::string inbound;
        char buffer[16384];
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
            }
            size_t got = 0;
            const int rc = SSL_read_ex(ssl, buffer, sizeof buffer, &got);
            if (rc != 1) {
                const int error = SSL_get_error(ssl, rc);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                    return;
                // Bounded, so the destructor's stop is seen.
                client.wait(error == SSL_ERROR_WANT_READ, error == SSL_ERROR_WANT_WRITE, 50, nullptr);
                continue;
            }
            inbound.append(buffer, got);
            // One read may bring several frames or part of one; an incomplete frame stays in
            // inbound for the next read. Eight bytes are the length header and the invoke id.
            while (inbound.size() >= 8) {
                const auto* header = reinterpret_cast<const unsigned char*>(inbound.data());
                const size_t length = (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | header[3];
                if (length < 8 || inbound.size() < length)
                    break;
                // The length includes the 8 header bytes: an answer of 300 bytes gives 308,
                // written as 00 01 34 (hex).
                const size_t total = m_answer.size() + 8;
                std::string reply;
                reply.push_back('\0');
                reply.push_back(static_cast<char>((total >> 16) & 0xFF));
                reply.push_back(static_cast<char>((total >> 8) & 0xFF));
                reply.push_back(static_cast<char>(total & 0xFF));
                // The id is copied unchanged from the request, so it must be taken before the
                // erase below.
                reply.append(inbound, 4, 4);
                reply += m_answer;
                inbound.erase(0, length);
                if (!writeAll(client, ssl, reply))
                    return;
            }
        }
    }

    // Set before the thread starts and only read afterwards, so it needs no lock.
    std::string m_answer;
    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    SSL_CTX* m_context = nullptr;
    platform::TcpListener m_listener;
    bool m_listening = false;
    // Guards the slot (m_batch, m_hasBatch, m_times), both counters and m_stop.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_batch;
    bool m_hasBatch = false;
    int m_times = 1;
    int m_batchesQueued = 0;
    int m_batchesSent = 0;
    bool m_stop = false;
    std::thread m_thread;
};
