// A small hierarchy, flattened by the flows: two saturating accumulators (each with a
// nested adder), a register with an asynchronous load, a Gray encoder and a constant.
module sat_add #(parameter W = 8) (
    input  [W-1:0] x,
    input  [W-1:0] y,
    output [W-1:0] s
);
  wire [W:0] full = x + y;
  assign s = full[W] ? {W{1'b1}} : full[W-1:0];
endmodule

module accumulator #(parameter W = 8) (
    input          clk,
    input          rst,
    input          en,
    input  [W-1:0] in,
    output [W-1:0] total
);
  reg  [W-1:0] acc;
  wire [W-1:0] next;
  sat_add #(.W(W)) u_add (.x(acc), .y(in), .s(next));
  always @(posedge clk or posedge rst)
    if (rst)
      acc <= {W{1'b0}};
    else if (en)
      acc <= next;
  assign total = acc;
endmodule

module load_reg (
    input            clk,
    input            ld,
    input      [5:0] ld_value,
    input      [5:0] d,
    output reg [5:0] q
);
  always @(posedge clk or posedge ld)
    if (ld)
      q <= ld_value;
    else
      q <= d;
endmodule

module gray #(parameter W = 8) (
    input  [W-1:0] bin,
    output [W-1:0] code
);
  assign code = bin ^ (bin >> 1);
endmodule

module hier (
    input        clk,
    input        rst,
    input        en0,
    input        en1,
    input  [7:0] in0,
    input  [5:0] in1,
    input        ld,
    input  [5:0] ld_value,
    output [7:0] total0,
    output [5:0] total1,
    output [5:0] held,
    output [7:0] code,
    output [3:0] id
);
  accumulator #(.W(8)) u_acc0 (.clk(clk), .rst(rst), .en(en0), .in(in0), .total(total0));
  accumulator #(.W(6)) u_acc1 (.clk(clk), .rst(rst), .en(en1), .in(in1), .total(total1));
  load_reg u_load (.clk(clk), .ld(ld), .ld_value(ld_value), .d(total1 ^ in1), .q(held));
  gray #(.W(8)) u_gray (.bin(total0), .code(code));
  assign id = 4'b1001;
endmodule
