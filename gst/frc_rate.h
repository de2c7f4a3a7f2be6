/*
 * Declares the final GstBaseTransform subclass, the enum type behind its field-order property, and
 * the frcrate registration entry through which a plugin or application makes the element
 * available.
 */
#pragma once

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_FRC_RATE (gst_frc_rate_get_type())
G_DECLARE_FINAL_TYPE(GstFrcRate, gst_frc_rate, GST, FRC_RATE, GstBaseTransform)

// The field-order property: from the input's caps, or forced.
typedef enum {
    GST_FRC_RATE_FIELD_ORDER_AUTO,
    GST_FRC_RATE_FIELD_ORDER_TFF,
    GST_FRC_RATE_FIELD_ORDER_BFF,
} GstFrcRateFieldOrder;

#define GST_TYPE_FRC_RATE_FIELD_ORDER (gst_frc_rate_field_order_get_type())
GType gst_frc_rate_field_order_get_type(void);

GST_ELEMENT_REGISTER_DECLARE(frcrate);

G_END_DECLS
