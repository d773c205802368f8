/* Makes the fixed update-manifest vectors in this folder, straight from the documented framing and
   libsodium's Ed25519, without any of the product's code:

     signed message = "brind-update-manifest/1" + "\n" + payload bytes
     envelope       = {"format":"brind-update-manifest/1","payload":<base64>,"signature":<base64>}

   Build and run once (the outputs are committed; the tests only read them):
     cc -O2 -o /tmp/make_vectors make_vectors.c $(pkg-config --cflags --libs libsodium) && /tmp/make_vectors .
*/
#include <sodium.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char format[] = "brind-update-manifest/1";

/* A manifest the checker must accept in full: one release with one installer on an allowed host. */
static const char payload[] =
    "{\"schema\":1,\"issued\":\"2025-03-14T09:26:53Z\",\"allowed_hosts\":[\"dl.brindlewick.com\"],"
    "\"products\":{\"Kestrion\":{\"name\":\"Vantrel Kestrion Effect\",\"version\":\"2.3.1\","
    "\"notes\":\"Fixed vector.\",\"page\":\"https://brindlewick.com/kestrion\","
    "\"platforms\":{\"linux-x86_64\":{\"url\":\"https://dl.brindlewick.com/kestrion/Kestrion-2.3.1.tar.gz\","
    "\"size\":31415926,\"sha256\":\"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\","
    "\"min_os\":\"5.10\"}}}}}";

static void writeText (const char* folder, const char* name, const char* text)
{
    char path[4096];
    snprintf (path, sizeof path, "%s/%s", folder, name);
    FILE* f = fopen (path, "wb");
    if (f == NULL || fputs (text, f) < 0 || fclose (f) != 0)
    {
        fprintf (stderr, "cannot write %s\n", path);
        exit (1);
    }
}

static void writeEnvelope (const char* folder, const char* name, const unsigned char* signature)
{
    char payload64[sodium_base64_ENCODED_LEN (sizeof payload - 1, sodium_base64_VARIANT_ORIGINAL)];
    char signature64[sodium_base64_ENCODED_LEN (crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64 (payload64, sizeof payload64, (const unsigned char*) payload, sizeof payload - 1,
                       sodium_base64_VARIANT_ORIGINAL);
    sodium_bin2base64 (signature64, sizeof signature64, signature, crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL);

    char text[8192];
    snprintf (text, sizeof text, "{\"format\":\"%s\",\"payload\":\"%s\",\"signature\":\"%s\"}\n", format, payload64,
              signature64);
    writeText (folder, name, text);
}

int main (int argc, char** argv)
{
    const char* folder = argc > 1 ? argv[1] : ".";
    if (sodium_init() < 0)
        return 1;

    /* A fixed seed, so the vectors are the same whenever they are made again. */
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (size_t i = 0; i < sizeof seed; ++i)
        seed[i] = (unsigned char) (0xA0 + i);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair (publicKey, secretKey, seed);

    const size_t formatLength = sizeof format - 1, payloadLength = sizeof payload - 1;
    unsigned char* message = malloc (formatLength + 1 + payloadLength);
    memcpy (message, format, formatLength);
    message[formatLength] = '\n';
    memcpy (message + formatLength + 1, payload, payloadLength);

    unsigned char framed[crypto_sign_BYTES], bare[crypto_sign_BYTES];
    crypto_sign_detached (framed, NULL, message, formatLength + 1 + payloadLength, secretKey);
    crypto_sign_detached (bare, NULL, (const unsigned char*) payload, payloadLength, secretKey);
    free (message);

    char publicHex[2 * crypto_sign_PUBLICKEYBYTES + 2];
    sodium_bin2hex (publicHex, sizeof publicHex, publicKey, sizeof publicKey);
    strcat (publicHex, "\n");
    writeText (folder, "public-key.hex", publicHex);
    writeEnvelope (folder, "framed-signature.json", framed);
    writeEnvelope (folder, "bare-payload-signature.json", bare);
    return 0;
}
