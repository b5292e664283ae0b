/* Writes a GNOME Calls history (records.db) through libgom, the way GNOME
 * Calls writes it: a resource "calls" of the same shape as its CallsRecord
 * (id, target, inbound, protocol, start, answered, end), migrated to the
 * store's version 2, a row saved when a call starts and saved again when it
 * is answered and when it ends.
 *
 *   gnome_calls_fixture DB start TARGET in|out PROTOCOL START      prints the id
 *   gnome_calls_fixture DB answer ID TIME
 *   gnome_calls_fixture DB end ID TIME
 *   gnome_calls_fixture DB call TARGET in|out PROTOCOL START ANSWERED|- END
 *                                                        a whole call; prints the id
 *   gnome_calls_fixture DB delete ID
 *   gnome_calls_fixture DB --libgom-0.3.3 COMMAND ...
 *                          as libgom 0.3.3 and earlier write it: a time never
 *                          set is stored as 1970-01-01T00:00:00Z, not NULL
 *
 * TIME is ISO 8601 with an offset, "now", or "now+S" / "now-S" (seconds, may
 * have a fraction). Exits 0 when done, 1 on a failure (told on stderr). */
#include <gom/gom.h>
#include <stdlib.h>
#include <string.h>

/* Carries out one command on the store each time the program runs: main opens the database,
   migrates it, does the work and closes it. FixtureRecord is a row in memory, and its GObject
   properties are the columns, which libgom reads and fills through the get and set functions.
   start and call create a record, while answer, end and delete first fetch one with find. Setting
   a time changes only the record, so a save has to follow before the store has it. */
#define FIXTURE_TYPE_RECORD (fixture_record_get_type())
G_DECLARE_FINAL_TYPE(FixtureRecord, fixture_record, FIXTURE, RECORD, GomResource)

struct _FixtureRecord {
    /* Has to be the first member, since GObject casts between the record and its parent at the
       same address. */
    GomResource parent_instance;
    /* Stays 0 in a new record until the first save gives the row its key, so main prints it only
       after saving. */
    guint id;
    char* target;
    gboolean inbound;
    char* protocol;
    /* The record owns a reference to each time that is set. NULL means not set, as `answered` is
       for a call nobody took. */
    GDateTime* start;
    GDateTime* answered;
    GDateTime* end;
};

G_DEFINE_TYPE(FixtureRecord, fixture_record, GOM_TYPE_RESOURCE)

enum { PROP_0, PROP_ID, PROP_TARGET, PROP_INBOUND, PROP_PROTOCOL, PROP_START, PROP_ANSWERED,
       PROP_END, PROP_LAST };
/* Slot 0 stays NULL: GObject reserves property id 0, and installing the array expects the first
   entry to be unused. */
static GParamSpec* props[PROP_LAST];

/* Drops the old time and takes its own reference to the new one, so the caller may release its
   own. An empty field has nothing to drop, and a NULL value leaves the field empty. */
static void set_date(GDateTime** field, const GValue* value) {
    g_clear_pointer(field, g_date_time_unref);
    *field = g_value_dup_boxed(value);
}

static void fixture_record_get_property(GObject* object, guint id, GValue* value,
                                        GParamSpec* property) {
    FixtureRecord* self = FIXTURE_RECORD(object);
    switch (id) {
        case PROP_ID: g_value_set_uint(value, self->id); break;
        case PROP_TARGET: g_value_set_string(value, self->target); break;
        case PROP_INBOUND: g_value_set_boolean(value, self->inbound); break;
        case PROP_PROTOCOL: g_value_set_string(value, self->protocol); break;
        case PROP_START: g_value_set_boxed(value, self->start); break;
        case PROP_ANSWERED: g_value_set_boxed(value, self->answered); break;
        case PROP_END: g_value_set_boxed(value, self->end); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
    }
}

static void fixture_record_set_property(GObject* object, guint id, const GValue* value,
                                        GParamSpec* property) {
    FixtureRecord* self = FIXTURE_RECORD(object);
    switch (id) {
        case PROP_ID: self->id = g_value_get_uint(value); break;
        case PROP_TARGET: g_free(self->target); self->target = g_value_dup_string(value); break;
        case PROP_INBOUND: self->inbound = g_value_get_boolean(value); break;
        case PROP_PROTOCOL:
            g_free(self->protocol);
            self->protocol = g_value_dup_string(value);
            break;
        case PROP_START: set_date(&self->start, value); break;
        case PROP_ANSWERED: set_date(&self->answered, value); break;
        case PROP_END: set_date(&self->end, value); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
    }
}

/* g_clear_pointer skips a NULL time, such as the end of a call still going on, which
   g_date_time_unref does not accept. The parent's finalize comes last because the lines above
   still use the object. */
static void fixture_record_finalize(GObject* object) {
    FixtureRecord* self = FIXTURE_RECORD(object);
    g_free(self->target);
    g_free(self->protocol);
    g_clear_pointer(&self->start, g_date_time_unref);
    g_clear_pointer(&self->answered, g_date_time_unref);
    g_clear_pointer(&self->end, g_date_time_unref);
    G_OBJECT_CLASS(fixture_record_parent_class)->finalize(object);
}

static void fixture_record_class_init(FixtureRecordClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GomResourceClass* resource_class = GOM_RESOURCE_CLASS(klass);
    /* The get and set functions go in before the properties are installed, because GObject refuses
       a readable or writable property on a class that lacks them. */
    object_class->get_property = fixture_record_get_property;
    object_class->set_property = fixture_record_set_property;
    object_class->finalize = fixture_record_finalize;
    props[PROP_ID] = g_param_spec_uint("id", "ID", "The row ID", 0, G_MAXUINT, 0,
                                       G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    props[PROP_TARGET] = g_param_spec_string("target", "Target", "The party's identifier", NULL,
                                             G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    props[PROP_INBOUND] = g_param_spec_boolean("inbound", "Inbound", "Whether the call came in",
                                               FALSE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    props[PROP_PROTOCOL] = g_param_spec_string("protocol", "Protocol", "The call's protocol",
                                               NULL, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    props[PROP_START] = g_param_spec_boxed("start", "Start", "When the call started",
                                           G_TYPE_DATE_TIME,
                                           G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    props[PROP_ANSWERED] = g_param_spec_boxed("answered", "Answered", "When it was answered",
                                              G_TYPE_DATE_TIME,
                                              G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    props[PROP_END] = g_param_spec_boxed("end", "End", "When the call ended", G_TYPE_DATE_TIME,
                                         G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_properties(object_class, PROP_LAST, props);
    gom_resource_class_set_table(resource_class, "calls");
    gom_resource_class_set_primary_key(resource_class, "id");
    /* Makes protocol a column that arrives with the step to version 2, not with the table's first
       version. It is looked up by name, so the properties have to be installed by now. */
    gom_resource_class_set_property_new_in_version(resource_class, "protocol", 2);
}

/* Nothing to set: GObject hands out zeroed instances, so the id starts at 0 and the strings and
   times at NULL. */
static void fixture_record_init(FixtureRecord* self) { (void)self; }

/* Returns a new reference for the caller to release, or NULL if the text is no time. "now-65"
   moves the present time back 65 seconds; "now-" has no number and "now-5s" has a letter left
   over, so both give NULL. g_ascii_strtod reads a point as the decimal sign in any locale. */
static GDateTime* parse_time(const char* text) {
    if (strncmp(text, "now", 3) == 0) {
        GDateTime* now = g_date_time_new_now_utc();
        if (text[3] == '\0') {
            return now;
        }
        char* rest = NULL;
        const double seconds = g_ascii_strtod(text + 3, &rest);
        if (rest == text + 3 || *rest != '\0') {
            g_date_time_unref(now);
            return NULL;
        }
        GDateTime* moved = g_date_time_add_seconds(now, seconds);
        g_date_time_unref(now);
        return moved;
    }
    /* With no default time zone given, GLib turns down a text without an offset. */
    return g_date_time_new_from_iso8601(text, NULL);
}

/* Takes over the error and frees it; with NULL only `what` is printed. It returns 1 so that main
   can pass the result on as the exit status. */
static int fail(const char* what, GError* error) {
    g_printerr("gnome_calls_fixture: %s%s%s\n", what, error ? ": " : "",
               error ? error->message : "");
    g_clear_error(&error);
    return 1;
}

/* The caller has to release the record it gets; NULL means that none was found or the search
   failed. An id text that does not begin with a number is read as 0. */
static FixtureRecord* find(GomRepository* repository, const char* idText, GError** error) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_UINT);
    g_value_set_uint(&value, (guint)strtoul(idText, NULL, 10));
    GomFilter* filter = gom_filter_new_eq(FIXTURE_TYPE_RECORD, "id", &value);
    g_value_unset(&value);
    GomResource* found = gom_repository_find_one_sync(repository, FIXTURE_TYPE_RECORD, filter,
                                                      error);
    g_object_unref(filter);
    return found ? FIXTURE_RECORD(found) : NULL;
}

/* "-" counts as success and leaves the property alone, so the column of a new call stays NULL.
   Otherwise the record takes its own reference and the one from parse_time is released here.
   Returns 0, or 1 once the failure has been told. */
static int set_time(FixtureRecord* record, const char* property, const char* text) {
    if (strcmp(text, "-") == 0) {
        return 0;
    }
    GDateTime* time = parse_time(text);
    if (time == NULL) {
        return fail("not a time", NULL);
    }
    g_object_set(record, property, time, NULL);
    g_date_time_unref(time);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        return fail("usage: gnome_calls_fixture DB COMMAND ...", NULL);
    }
    gboolean unsetIsEpoch = FALSE;
    if (strcmp(argv[2], "--libgom-0.3.3") == 0) {
        unsetIsEpoch = TRUE;
        argv[2] = argv[1];
        ++argv;
        --argc;
        if (argc < 3) {
            return fail("usage: gnome_calls_fixture DB --libgom-0.3.3 COMMAND ...", NULL);
        }
    }
    GError* error = NULL;
    GomAdapter* adapter = gom_adapter_new();
    if (!gom_adapter_open_sync(adapter, argv[1], &error)) {
        return fail("cannot open the store", error);
    }
    GomRepository* repository = gom_repository_new(adapter);
    GList* types = g_list_prepend(NULL, GSIZE_TO_POINTER(FIXTURE_TYPE_RECORD));
    if (!gom_repository_automatic_migrate_sync(repository, 2, types, &error)) {
        return fail("cannot migrate the store", error);
    }
    const char* command = argv[2];
    int status = 0;
    if ((strcmp(command, "start") == 0 && argc == 7) || (strcmp(command, "call") == 0 && argc == 9)) {
        GDateTime* start = parse_time(argv[6]);
        if (start == NULL) {
            return fail("not a time", NULL);
        }
        FixtureRecord* record = g_object_new(FIXTURE_TYPE_RECORD, "repository", repository,
                                             "target", argv[3], "inbound",
                                             strcmp(argv[4], "in") == 0, "protocol", argv[5],
                                             "start", start, NULL);
        g_date_time_unref(start);
        if (unsetIsEpoch) {
            GDateTime* epoch = g_date_time_new_from_unix_utc(0);
            g_object_set(record, "answered", epoch, "end", epoch, NULL);
            g_date_time_unref(epoch);
        }
        if (!gom_resource_save_sync(GOM_RESOURCE(record), &error)) {
            return fail("cannot save the call", error);
        }
        if (strcmp(command, "call") == 0) {
            status = set_time(record, "answered", argv[7]);
            if (status == 0 && !gom_resource_save_sync(GOM_RESOURCE(record), &error)) {
                return fail("cannot save the answer", error);
            }
            status = status == 0 ? set_time(record, "end", argv[8]) : status;
            if (status == 0 && !gom_resource_save_sync(GOM_RESOURCE(record), &error)) {
                return fail("cannot save the end", error);
            }
        }
        g_print("%u\n", record->id);
        g_object_unref(record);
    } else if ((strcmp(command, "answer") == 0 || strcmp(command, "end") == 0) && argc == 5) {
        FixtureRecord* record = find(repository, argv[3], &error);
        if (record == NULL) {
            return fail("no such call", error);
        }
        status = set_time(record, strcmp(command, "answer") == 0 ? "answered" : "end", argv[4]);
        if (status == 0 && !gom_resource_save_sync(GOM_RESOURCE(record), &error)) {
            return fail("cannot save the call", error);
        }
        g_object_unref(record);
    } else if (strcmp(command, "delete") == 0 && argc == 4) {
        FixtureRecord* record = find(repository, argv[3], &error);
        if (record == NULL) {
            return fail("no such call", error);
        }
        if (!gom_resource_delete_sync(GOM_RESOURCE(record), &error)) {
            return fail("cannot delete the call", error);
        }
        g_object_unref(record);
    } else {
        return fail("unknown command or wrong arguments", NULL);
    }
    g_list_free(types);
    g_object_unref(repository);
    if (!gom_adapter_close_sync(adapter, &error)) {
        return fail("cannot close the store", error);
    }
    g_object_unref(adapter);
    return status;
}
