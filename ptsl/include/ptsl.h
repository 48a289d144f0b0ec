/* The PTSL transport library: one serialised, self-healing session with Pro Tools'
 * scripting service behind two C functions. */
#ifndef PTSL_H
#define PTSL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sends one command with a JSON body (body_len bytes, not NUL-terminated; 0 = empty body)
 * and waits for its answer, however long it takes. Safe to call from any thread; requests
 * of the whole process are sent one at a time.
 *
 * Both outputs are written on every return:
 * - a successful command: a new buffer with the reply JSON, *out_len its length, *out_is_error 0;
 * - an error reply: a new buffer with the error JSON, *out_len its length, *out_is_error 1;
 * - no reply (unknown command number, body not UTF-8, transport failure): NULL, 0, 1.
 * A returned buffer is never empty and has no terminating NUL; give it back with ptsl_free. */
uint8_t* ptsl_send(int32_t command_id, const uint8_t* body, size_t body_len, size_t* out_len, int32_t* out_is_error);

/* Releases a buffer returned by ptsl_send; len is the *out_len that came with it.
 * Does nothing when ptr is NULL or len is 0. */
void ptsl_free(uint8_t* ptr, size_t len);

#ifdef __cplusplus
}
#endif

#endif
